// SPDX-License-Identifier: MIT
#pragma once

#include "SetupWizardAnswers.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class PreferencesStore;
class QJSEngine;
class QQmlEngine;
class TunnelProvider;

// The state of one run of the setup wizard: whether it is shown, the
// current page, the answer of each question and the navigation rules.
// Nothing is applied before finish(); the page that shows it only reads and
// calls this object. One per engine, so a run survives the connect screen
// being rebuilt when the window changes between its wide and narrow layouts.
class SetupWizardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(int questionCount READ questionCount CONSTANT)
    Q_PROPERTY(bool onQuestion READ onQuestion NOTIFY stepChanged)
    // The current page: id, titleKey, bodyKey, icon and its choices
    // (textKey, hintKey, value).
    Q_PROPERTY(QVariantMap page READ page NOTIFY stepChanged)
    // The current page's answer, or undefined.
    Q_PROPERTY(QVariant answer READ answer NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    // One row per answered question, in page order: icon, titleKey, answerKey.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    Q_PROPERTY(bool finishing READ finishing NOTIFY changed)

public:
    explicit SetupWizardController(QObject *parent = nullptr);
    static SetupWizardController *create(QQmlEngine *engine, QJSEngine *);

    bool active() const { return m_active; }

    int step() const { return m_step; }
    int stepCount() const;
    int questionCount() const;
    bool onQuestion() const;
    QVariantMap page() const;
    QVariant answer() const { return answerAt(m_step); }
    bool canGoBack() const { return onQuestion() && m_step > 0; }
    bool canGoNext() const { return onQuestion() && answer().isValid(); }
    QVariantList summary() const;
    bool finishing() const { return m_finishing; }

    QVariant answerAt(int step) const;
    SetupWizardAnswers answers() const;

    // Where finish() applies the answers; taken from the application root
    // of the object's QML engine when not set.
    void setTargets(TunnelProvider *tunnel, PreferencesStore *prefs);

    // Back to the first page with no answers.
    Q_INVOKABLE void reset();
    // A fresh run, shown.
    Q_INVOKABLE void start();
    // Leaves without applying or storing anything.
    Q_INVOKABLE void dismiss();
    // Sets the current page's answer; a value that is none of its choices
    // is ignored.
    Q_INVOKABLE void choose(const QVariant &value);
    Q_INVOKABLE void back();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void next();
    // Applies the answers on the last page; finished() follows once every
    // setting has been written. A second call while running is ignored.
    Q_INVOKABLE void finish();

signals:
    // The page changed (and with it everything that depends on the page).
    void stepChanged();
    // An answer or the finishing flag changed.
    void changed();
    void finished();

private:
    bool resolveTargets();
    void go(int step);

    QQmlEngine *m_engine = nullptr;
    bool m_active = false;
    int m_step = 0;
    QVariantList m_answers;
    bool m_finishing = false;
    QPointer<TunnelProvider> m_tunnel;
    PreferencesStore *m_prefs = nullptr;
};
