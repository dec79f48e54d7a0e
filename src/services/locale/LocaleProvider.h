// SPDX-License-Identifier: MIT
#pragma once

#include "AppLocalizations.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class PreferencesStore;

// The user's language choice and the UI language it resolves to.
//
// The choice is a language code, or empty for "System", in which case the
// operating system's preferred languages decide: the first one with a string
// table wins, English when none has. Region and script never matter ("ru-KZ"
// picks Russian, "zh-TW" Chinese). A stored code without a table stays the
// choice (the settings row shows it) while the UI falls back to English.
//
// Persisted under the preference "locale" (absent for "System").
class LocaleProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LocaleProvider is created by the application root")
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY changed)
    Q_PROPERTY(QString currentDisplayName READ currentDisplayName NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY changed)
    Q_PROPERTY(QStringList supportedLanguages READ supportedLanguages CONSTANT)

public:
    // The operating system's preferred UI languages, most preferred first.
    using PreferredLanguages = std::function<QStringList()>;

    static inline const QString kLocaleKey = QStringLiteral("locale");

    // systemLanguages defaults to QLocale::system().uiLanguages(). The stored
    // choice is read at once.
    explicit LocaleProvider(PreferencesStore &store, PreferredLanguages systemLanguages = {},
                            QObject *parent = nullptr);

    // The choice: a language code, or empty for "System".
    QString locale() const { return m_locale; }
    // Sets the choice (empty = "System"), notifies, then stores it: the
    // language code under "locale", or no "locale" key for "System".
    Q_INVOKABLE void setLocale(const QString &locale);

    // "System" for empty, the language's own name for a supported code
    // ("Русский"), the code itself otherwise. Not translated.
    Q_INVOKABLE QString displayName(const QString &locale) const;
    QString currentDisplayName() const { return displayName(m_locale); }

    // The UI language: one of supportedLanguages().
    QString languageCode() const;
    bool rightToLeft() const;
    Qt::LayoutDirection layoutDirection() const;
    QStringList supportedLanguages() const;

    // A new string table for the UI language.
    std::unique_ptr<AppLocalizations> localizations() const;

signals:
    void changed();

private:
    void load();

    PreferencesStore &m_store;
    PreferredLanguages m_systemLanguages;
    QString m_locale;
};
