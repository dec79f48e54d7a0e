// SPDX-License-Identifier: MIT
#include "L10n.h"

#include "InlinePair.h"
#include "LanguageTag.h"
#include "services/locale/LocaleProvider.h"

namespace {

// The engine's dynamic property that holds its L10n.
constexpr char kEngineProperty[] = "_halvex_l10n";

// Support is judged by the language part alone, so "ru-KZ" passes where "ru" has a table; any
// other language falls back to the first supported one.
std::unique_ptr<AppLocalizations> tableFor(const QString &languageCode)
{
    const QStringList supported = AppLocalizations::supportedLanguages();
    return lookupAppLocalizations(LanguageTag::isSupported(languageCode) ? languageCode : supported.first());
}

} // namespace

L10n::L10n(const QString &languageCode, QObject *parent) : LocalizedStrings(tableFor(languageCode), parent) { }

// Read from the table itself, so after a fallback this names the language shown, not the one asked
// for.
QString L10n::languageCode() const
{
    return table().localeName();
}

bool L10n::rightToLeft() const
{
    return layoutDirection() == Qt::RightToLeft;
}

Qt::LayoutDirection L10n::layoutDirection() const
{
    return table().textDirection();
}

void L10n::setLanguage(const QString &languageCode)
{
    setTable(tableFor(languageCode));
}

// Applies the current language first, since the signal reports only later changes. The connection
// ends with either object; following a second provider does not drop the first.
void L10n::follow(LocaleProvider *provider)
{
    setLanguage(provider->languageCode());
    connect(provider, &LocaleProvider::changed, this, [this, provider] { setLanguage(provider->languageCode()); });
}

QString L10n::pick(const QString &ru, const QString &en) const
{
    return inlinePair(languageCode(), ru, en);
}

QJSValue L10n::pickFunction() const
{
    // Built on the first read and kept: the closure goes through pickText on each call, so it
    // needs no rebuild when the language changes. Without an engine nothing is cached, and a later
    // read tries again.
    if (m_pickFunction.isUndefined()) {
        QJSEngine *engine = qjsEngine(this);
        if (!engine)
            return {};
        const QJSValue factory = engine->evaluate(
            QStringLiteral("(function (l10n) { return function (ru, en) { return l10n.pickText(ru, en); }; })"));
        m_pickFunction = factory.call({engine->newQObject(const_cast<L10n *>(this))});
    }
    return m_pickFunction;
}

L10n *L10n::attach(QQmlEngine *engine, L10n *l10n)
{
    // Stored as a plain QObject pointer, the type fromEngine reads back.
    engine->setProperty(kEngineProperty, QVariant::fromValue<QObject *>(l10n));
    // Never leave the engine pointing at a destroyed object.
    connect(l10n, &QObject::destroyed, engine, [engine, l10n] {
        // l10n is mid-destruction here, so compare addresses: a cast would fail.
        if (engine->property(kEngineProperty).value<QObject *>() == l10n)
            engine->setProperty(kEngineProperty, QVariant());
    });
    return l10n;
}

L10n *L10n::fromEngine(QQmlEngine *engine)
{
    return qobject_cast<L10n *>(engine->property(kEngineProperty).value<QObject *>());
}

L10n *L10n::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(jsEngine)
    L10n *l10n = fromEngine(qmlEngine);
    // The fallback table has the engine as its parent, which deletes it.
    if (!l10n)
        l10n = attach(qmlEngine, new L10n(AppLocalizations::supportedLanguages().constFirst(), qmlEngine));
    // Keeps the JavaScript garbage collector from deleting an object that C++ owns.
    QJSEngine::setObjectOwnership(l10n, QJSEngine::CppOwnership);
    return l10n;
}
