// SPDX-License-Identifier: MIT
#include "LocaleProvider.h"

#include "l10n/LanguageTag.h"
#include "services/storage/PreferencesStore.h"

#include <QLocale>

// Keeps the user's language choice in m_locale and works out the UI language from it on demand.
// The constructor reads the stored choice; setLocale() replaces it, and changed() tells listeners
// to ask again. Text direction and the string table both go through languageCode(), so they agree
// with each other.
LocaleProvider::LocaleProvider(PreferencesStore &store, PreferredLanguages systemLanguages, QObject *parent)
    : QObject(parent), m_store(store),
      m_systemLanguages(systemLanguages ? std::move(systemLanguages) : [] { return QLocale::system().uiLanguages(); })
{
    load();
}

void LocaleProvider::load()
{
    // Without a stored value m_locale stays empty, which means "System".
    if (const auto stored = m_store.string(kLocaleKey))
        m_locale = LanguageTag::languageOf(*stored);
    emit changed();
}

void LocaleProvider::setLocale(const QString &locale)
{
    m_locale = LanguageTag::languageOf(locale);
    // Listeners rebuild first; the write follows.
    emit changed();
    if (m_locale.isEmpty())
        m_store.remove(kLocaleKey);
    else
        m_store.setString(kLocaleKey, m_locale);
}

QString LocaleProvider::displayName(const QString &locale) const
{
    const QString language = LanguageTag::languageOf(locale);
    if (language.isEmpty())
        return QStringLiteral("System");
    if (language == u"en")
        return QStringLiteral("English");
    if (language == u"ru")
        return QStringLiteral("Русский");
    if (language == u"zh")
        return QStringLiteral("中文");
    if (language == u"fa")
        return QStringLiteral("فارسی");
    if (language == u"kk")
        return QStringLiteral("Қазақша");
    // Returns the text as given, not the reduced language, so a region in it is kept.
    return locale;
}

QString LocaleProvider::languageCode() const
{
    QString fallback = AppLocalizations::supportedLanguages().constFirst();
    // An explicit choice without a string table goes straight to the fallback; the system's
    // languages are not consulted.
    if (!m_locale.isEmpty())
        return LanguageTag::isSupported(m_locale) ? m_locale : fallback;
    // Asked anew on each call, and order decides: for "ru-KZ", "zh-TW" the result is "ru".
    for (const QString &tag : m_systemLanguages()) {
        if (LanguageTag::isSupported(tag))
            return LanguageTag::languageOf(tag);
    }
    return fallback;
}

bool LocaleProvider::rightToLeft() const
{
    return LanguageTag::isRightToLeft(languageCode());
}

Qt::LayoutDirection LocaleProvider::layoutDirection() const
{
    return rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QStringList LocaleProvider::supportedLanguages() const
{
    return AppLocalizations::supportedLanguages();
}

std::unique_ptr<AppLocalizations> LocaleProvider::localizations() const
{
    return lookupAppLocalizations(languageCode());
}
