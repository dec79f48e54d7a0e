// SPDX-License-Identifier: MIT
#pragma once

#include "LocalizedStrings.h"

#include <QQmlEngine>
#include <QString>

class LocaleProvider;

// The string table of one QML engine, as the singleton `L10n` of the module
// Halvex: `L10n.about`, `L10n.daysAgo(3)`, `L10n.pick("…", "…")`. Changing the
// language swaps the table and emits languageChanged once, which re-evaluates
// every binding that reads a text.
//
// The application root creates one per engine and attaches it before loading
// any QML; an engine without one gets an English table of its own.
class L10n : public LocalizedStrings {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY languageChanged)
    // `L10n.pick(ru, en)` in QML: a function property, so that a binding that
    // calls it depends on languageChanged (a plain invokable would not).
    Q_PROPERTY(QJSValue pick READ pickFunction NOTIFY languageChanged)

public:
    // No default constructor on purpose: QML would use it in place of create()
    // and every engine would get a detached English table.
    explicit L10n(const QString &languageCode, QObject *parent = nullptr);

    // The resolved UI language: one of AppLocalizations::supportedLanguages().
    QString languageCode() const;
    bool rightToLeft() const;
    Qt::LayoutDirection layoutDirection() const;

    // Shows the table of languageCode's language; English when there is none.
    void setLanguage(const QString &languageCode);

    // Keeps the language in step with the UI language provider resolves,
    // now and on each of its changes.
    void follow(LocaleProvider *provider);

    // The inline Russian/English pair rule for the current language.
    QString pick(const QString &ru, const QString &en) const;
    // What QML's pick() calls.
    Q_INVOKABLE QString pickText(const QString &ru, const QString &en) const { return pick(ru, en); }

    // Makes l10n the singleton of engine. Must precede the first use of
    // `L10n` in that engine's QML. Returns l10n.
    static L10n *attach(QQmlEngine *engine, L10n *l10n);
    // The object attached to engine, or nullptr.
    static L10n *fromEngine(QQmlEngine *engine);
    static L10n *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

private:
    QJSValue pickFunction() const;

    mutable QJSValue m_pickFunction;
};
