// SPDX-License-Identifier: MIT
#include "AppLocalizations.h"
#include "l10n/InlinePair.h"
#include "l10n/L10n.h"
#include "l10n/LanguageTag.h"
#include "l10n/PluralRules.h"
#include "services/locale/LocaleProvider.h"
#include "services/storage/MemoryPreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

// A change planted in a copy of a language table.
using TableEdit = std::function<void(QJsonObject &)>;
// Makes the function type known to QVariant's type system, so that a table column can hold an edit
// and QFETCH can take it out again.
Q_DECLARE_METATYPE(TableEdit)

namespace {

// The per-language tests draw their rows from this list, so a new language is covered by them only
// once its code is added here.
const QStringList kLanguages{"en", "ru", "zh", "fa", "kk"};

// An unreadable file ends the whole test program, since nothing after it could be judged. Text
// that is not valid JSON does not stop here: it gives an empty object, which callers see as a
// table without keys.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The folder comes from the build as a string literal. It has to be one, because it is joined with
// "/" at compile time inside QStringLiteral.
QString stringsPath(const QString &file)
{
    return QStringLiteral(HALVEX_L10N_STRINGS_DIR "/") + file;
}

// The keys and parameter declarations ("int days") as the sources give them.
struct Sources {
    // Taken from en.json, which makes English the reference: the other languages are asked for
    // exactly these keys.
    QStringList keys;
    // Being present in this map is what marks an entry as parameterised for entryText. The list
    // keeps the manifest's order, which is also the order in which the arguments are passed.
    QHash<QString, QStringList> parameters;

    // Reads both files on the first call and hands out the same object afterwards, so the many
    // lookups per key cost no further file access. The generator tests plant their defects in
    // copies and leave this data valid.
    static const Sources &get()
    {
        static const Sources sources = [] {
            Sources s;
            s.keys = readJson(stringsPath("en.json")).keys();
            const QJsonObject params = readJson(stringsPath("manifest.json"))["parameters"].toObject();
            for (auto it = params.begin(); it != params.end(); ++it) {
                QStringList declarations;
                for (const QJsonValue &d : it.value().toArray())
                    declarations << d.toString();
                s.parameters.insert(it.key(), declarations);
            }
            return s;
        }();
        return sources;
    }
};

// Calls the invokable behind a parameterised entry, as QML's function does.
QString format(QObject *strings, const QString &key, const QVariantList &args)
{
    const QByteArray method = "format" + key.left(1).toUpper().toUtf8() + key.mid(1).toUtf8();
    auto arg = [&](int i) {
        return i < args.size() ? QGenericArgument(args[i].typeName(), args[i].constData()) : QGenericArgument();
    };
    if (args.size() > 4)
        qFatal("entry %s has more arguments than this test passes", qPrintable(key));
    QString result;
    if (!QMetaObject::invokeMethod(strings, method.constData(), Qt::DirectConnection, Q_RETURN_ARG(QString, result),
                                   arg(0), arg(1), arg(2), arg(3)))
        qFatal("no invokable %s matching the arguments", method.constData());
    return result;
}

// Sample arguments for an entry: ints 7, 12, … and recognisable strings.
QVariantList sampleArguments(const QString &key)
{
    QVariantList args;
    int number = 7;
    for (const QString &declaration : Sources::get().parameters.value(key)) {
        const QStringList parts = declaration.split(u' ');
        if (parts.first() == u"int") {
            // Each int gets its own value, so two int parameters become 7 and 12. A text that
            // shows one argument twice and forgets the other can then be noticed. The same key
            // gives the same list on every call, and the tests rely on this when they look for the
            // values again.
            args << number;
            number += 5;
        } else {
            // The last word of a declaration is the parameter's name, so one called "version"
            // would give "ARG_version", and a failure message shows which argument was lost.
            args << QStringLiteral("ARG_") + parts.last();
        }
    }
    return args;
}

// The text of key in strings: the property of a fixed entry, the formatted
// text of a parameterised one (with sample arguments).
QString entryText(QObject *strings, const QString &key)
{
    if (Sources::get().parameters.contains(key))
        return format(strings, key, sampleArguments(key));
    // An unknown property name gives an invalid QVariant. That becomes an empty string here, and
    // the test for empty texts then reports the key.
    const QVariant value = strings->property(key.toUtf8().constData());
    if (value.typeId() != QMetaType::QString)
        return QString();
    return value.toString();
}

} // namespace

class TestL10n : public QObject {
    Q_OBJECT

private slots:
    // ---- Tables ------------------------------------------------------------

    void everyEntryInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : kLanguages)
            QTest::addRow("%s", qPrintable(language)) << language;
    }

    // Guards against a table that lost an entry, returns an empty text, or
    // drops an argument it was given.
    void everyEntryInEveryLanguage()
    {
        QFETCH(QString, language);
        L10n strings(language);
        QCOMPARE(strings.languageCode(), language);
        QCOMPARE(strings.table().localeName(), language);

        const Sources &sources = Sources::get();
        QVERIFY(!sources.keys.isEmpty());
        for (const QString &key : sources.keys) {
            const QString text = entryText(&strings, key);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(language + ": " + key));
            for (const QVariant &arg : sampleArguments(key))
                QVERIFY2(
                    text.contains(arg.toString()),
                    qPrintable(QStringLiteral("%1: %2 lost %3 in \"%4\"").arg(language, key, arg.toString(), text)));
        }
    }

    // Guards against the published table and the sources drifting apart: an
    // entry published to QML that no longer has a source text.
    void publishedEntriesMatchTheSources()
    {
        QStringList published;
        const QMetaObject &meta = LocalizedStrings::staticMetaObject;
        // Starting at propertyOffset leaves out inherited properties such as objectName, which
        // have no source text.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            published << QString::fromLatin1(meta.property(i).name());
        published.sort();
        QStringList keys = Sources::get().keys;
        keys.sort();
        // Both lists are sorted, so the order of declaration does not matter. The comparison works
        // both ways: a key without a property fails as well as a property without a key.
        QCOMPARE(published, keys);
    }

    // The Russian rows sit on the borders of the rule, which looks at the last digit and the last
    // two. 21 ends in 1 but not in 11, so it is "one"; 111 ends in 11, so it is "many"; 102 ends
    // in 2 but not in 12, so it is "few".
    void deviceCountLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::addRow("ru 0 many") << "ru" << 0 << QStringLiteral("0 устройств");
        QTest::addRow("ru 1 one") << "ru" << 1 << QStringLiteral("1 устройство");
        QTest::addRow("ru 3 few") << "ru" << 3 << QStringLiteral("3 устройства");
        QTest::addRow("ru 5 many") << "ru" << 5 << QStringLiteral("5 устройств");
        QTest::addRow("ru 11 many") << "ru" << 11 << QStringLiteral("11 устройств");
        QTest::addRow("ru 12 many") << "ru" << 12 << QStringLiteral("12 устройств");
        QTest::addRow("ru 21 one") << "ru" << 21 << QStringLiteral("21 устройство");
        QTest::addRow("ru 24 few") << "ru" << 24 << QStringLiteral("24 устройства");
        QTest::addRow("ru 111 many") << "ru" << 111 << QStringLiteral("111 устройств");
        QTest::addRow("ru 102 few") << "ru" << 102 << QStringLiteral("102 устройства");
        QTest::addRow("en 0 other") << "en" << 0 << QStringLiteral("0 devices");
        QTest::addRow("en 1 one") << "en" << 1 << QStringLiteral("1 device");
        QTest::addRow("en 2 other") << "en" << 2 << QStringLiteral("2 devices");
        QTest::addRow("zh 1") << "zh" << 1 << QStringLiteral("1 台设备");
        QTest::addRow("zh 3") << "zh" << 3 << QStringLiteral("3 台设备");
        QTest::addRow("fa 1") << "fa" << 1 << QStringLiteral("1 دستگاه");
        QTest::addRow("kk 5") << "kk" << 5 << QStringLiteral("5 құрылғы");
    }

    // Guards against a wrong plural form (the Russian one/few/many split in
    // particular, where 11 and 111 are not "one").
    void deviceCountLabel()
    {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(lookupAppLocalizations(language)->deviceCountLabel(count), expected);
    }

    // Tests the choice of category alone, without any text, so a failure here points at the rule,
    // while one only in deviceCountLabel points at a table.
    void pluralCategories_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("expected");
        QTest::addRow("ru 1") << "ru" << qint64(1) << int(PluralCategory::One);
        QTest::addRow("ru 14") << "ru" << qint64(14) << int(PluralCategory::Many);
        QTest::addRow("ru 1001") << "ru" << qint64(1001) << int(PluralCategory::One);
        // The sign plays no part: -2 is treated as 2, which is "few".
        QTest::addRow("ru -2") << "ru" << qint64(-2) << int(PluralCategory::Few);
        QTest::addRow("en 1") << "en" << qint64(1) << int(PluralCategory::One);
        // English looks at the whole number rather than its last digit, so 21 is not "one" as it
        // is in Russian.
        QTest::addRow("en 21") << "en" << qint64(21) << int(PluralCategory::Other);
        // Farsi counts 0 as "one" together with 1, unlike English.
        QTest::addRow("fa 0") << "fa" << qint64(0) << int(PluralCategory::One);
        QTest::addRow("fa 2") << "fa" << qint64(2) << int(PluralCategory::Other);
        QTest::addRow("kk 1") << "kk" << qint64(1) << int(PluralCategory::One);
        // Chinese has no singular form, so even 1 falls under Other.
        QTest::addRow("zh 1") << "zh" << qint64(1) << int(PluralCategory::Other);
    }

    void pluralCategories()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(int, expected);
        QCOMPARE(int(pluralCategory(language, count)), expected);
    }

    void numbersArePlainDigits_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : kLanguages)
            QTest::addRow("%s", qPrintable(language)) << language;
    }

    // Guards against locale-aware number formatting: even with a Farsi
    // default locale, numbers go in as ASCII digits without grouping.
    void numbersArePlainDigits()
    {
        QFETCH(QString, language);
        // A default-constructed QLocale takes the current default, so this line must come before
        // setDefault or there would be nothing to restore.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
        // The failing check macros return from the function at once. The guard still runs then,
        // and without it the later tests would work under the Persian default locale.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

        const auto table = lookupAppLocalizations(language);
        // The number is long enough to be grouped: written as 1,234,567 it would no longer contain
        // "1234567".
        const QString days = table->daysAgo(1234567);
        const QString step = table->wizardStep(12345, 67890);
        const QString ticket = table->supportSuccessBodyWithNumber(1000000);
        QVERIFY2(days.contains(u"1234567"), qPrintable(days));
        QVERIFY2(step.contains(u"12345") && step.contains(u"67890"), qPrintable(step));
        QVERIFY2(ticket.contains(u"1000000"), qPrintable(ticket));
    }

    // Only the language column is needed, so the rows of the other test are used again.
    void digitsAreAscii_data() { numbersArePlainDigits_data(); }

    // Guards against Persian or Arabic-Indic digits creeping into a text.
    void digitsAreAscii()
    {
        QFETCH(QString, language);
        L10n strings(language);
        for (const QString &key : Sources::get().keys) {
            const QString text = entryText(&strings, key);
            for (const QChar c : text)
                QVERIFY2(!c.isDigit() || c.unicode() < 128, qPrintable(language + ": " + key + ": " + text));
        }
    }

    void languageForms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        QTest::addRow("en daysAgo") << "en"
                                    << "daysAgo" << QVariantList{3} << "3d ago";
        QTest::addRow("en wizardStep") << "en"
                                       << "wizardStep" << QVariantList{2, 5} << "Step 2 of 5";
        QTest::addRow("en referralRewardDays") << "en"
                                               << "referralRewardDays" << QVariantList{30} << "+30 days";
        QTest::addRow("en passphraseFileBody")
            << "en"
            << "passphraseFileBody" << QVariantList{QStringLiteral("1234 5678"), QStringLiteral("alpha beta")}
            << "Halvex — anonymous account\n\nAccount number: 1234 5678\nPassphrase: alpha beta\n\n"
               "Keep this file safe. There is no recovery if you lose either value. "
               "Sign in via 'Sign in by passphrase' on the login screen.";
        // newRow, not addRow: addRow formats its name as printf would.
        QTest::newRow("en %-sign in argument")
            << "en"
            << "errLoginFailedGeneric" << QVariantList{QStringLiteral("100% %1 failed")}
            << "Login failed: 100% %1 failed";
        QTest::addRow("ru lockAppLockOn") << "ru"
                                          << "lockAppLockOn" << QVariantList{} << QStringLiteral("Вкл");
        QTest::addRow("ru daysAgo") << "ru"
                                    << "daysAgo" << QVariantList{3} << QStringLiteral("3 дн назад");
        QTest::addRow("ru wizardStep") << "ru"
                                       << "wizardStep" << QVariantList{2, 5} << QStringLiteral("Шаг 2 из 5");
        QTest::addRow("fa daysAgo") << "fa"
                                    << "daysAgo" << QVariantList{3} << QStringLiteral("3 روز پیش");
        QTest::addRow("fa wizardStep") << "fa"
                                       << "wizardStep" << QVariantList{2, 5} << QStringLiteral("مرحله 2 از 5");
        QTest::addRow("fa passphraseFileSaved")
            << "fa"
            << "passphraseFileSaved" << QVariantList{QStringLiteral("C:\\Users\\a\\key.txt")}
            << QStringLiteral("در C:\\Users\\a\\key.txt ذخیره شد");
        QTest::addRow("kk wizardStep") << "kk"
                                       << "wizardStep" << QVariantList{2, 5} << QStringLiteral("2 / 5 қадам");
        QTest::addRow("kk updateAvailableTitle") << "kk"
                                                 << "updateAvailableTitle" << QVariantList{QStringLiteral("1.2.3")}
                                                 << QStringLiteral("1.2.3 нұсқасы қолжетімді");
        QTest::addRow("zh wizardStep stays English") << "zh"
                                                     << "wizardStep" << QVariantList{2, 5} << "Step 2 of 5";
    }

    // Guards the forms each language must take exactly.
    void languageForms()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        L10n strings(language);
        // Unlike entryText, this uses the arguments of the row and not the samples. A misspelt
        // fixed key reads as an empty string and so fails the comparison.
        const QString text = args.isEmpty() ? strings.property(key.toUtf8().constData()).toString()
                                            : format(&strings, key, args);
        QCOMPARE(text, expected);
    }

    // Guards the Chinese rows that must stay English (settings help, the
    // setup assistant and a few names).
    void chineseKeepsEnglishRows()
    {
        const QStringList named{"setupAssistantCardTitle", "killSwitch", "dns",
                                "dnsCloudflare",           "dnsGoogle",  "speedTestUnit"};
        L10n en(QStringLiteral("en"));
        L10n zh(QStringLiteral("zh"));
        int checked = 0;
        for (const QString &key : Sources::get().keys) {
            if (!key.startsWith(u"help") && !key.startsWith(u"wizard") && !named.contains(key))
                continue;
            QCOMPARE(entryText(&zh, key), entryText(&en, key));
            ++checked;
        }
        QVERIFY(checked > named.size());
        // The rest is translated.
        QVERIFY(zh.about() != en.about());
    }

    // Each pair has to agree within every language, so the test needs one row per language.
    void sharedTexts_data() { numbersArePlainDigits_data(); }

    // Guards the entries defined as "the same text as" another one.
    void sharedTexts()
    {
        QFETCH(QString, language);
        const auto t = lookupAppLocalizations(language);
        QCOMPARE(t->appTitle(), QStringLiteral("Halvex"));
        // From here on, both texts come from the same table. A translation changed in only one of
        // the two entries fails, but a change made to both passes.
        QCOMPARE(t->ticketAuthorSupport(), t->support());
        QCOMPARE(t->referralRewardPending(), t->referralStatsPending());
        QCOMPARE(t->tunnelStateError(), t->speedTestErrorLabel());
        QCOMPARE(t->tabSettings(), t->settings());
        QCOMPARE(t->wizardTitle(), t->setupAssistantCardTitle());
    }

    void latinNamesKept_data() { numbersArePlainDigits_data(); }

    // Guards against a translation that transliterates or drops the product
    // name or the names of outside services and protocols.
    void latinNamesKept()
    {
        QFETCH(QString, language);
        const QStringList names{"Halvex", "DNS", "TLS", "SOCKS", "TUN", "Cloudflare", "Google", "Quad9", "AdGuard"};
        L10n en(QStringLiteral("en"));
        L10n translated(language);
        for (const QString &key : Sources::get().keys) {
            const QString english = entryText(&en, key);
            const QString text = entryText(&translated, key);
            for (const QString &name : names) {
                if (english.contains(name))
                    QVERIFY2(text.contains(name), qPrintable(language + ": " + key + " lacks " + name));
            }
        }
    }

    void lookupByLanguageCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("localeName");
        QTest::addRow("region ignored") << "ru-KZ"
                                        << "ru";
        QTest::addRow("underscore and script") << "zh_Hant_TW"
                                               << "zh";
        QTest::addRow("upper case") << "EN"
                                    << "en";
        QTest::addRow("farsi") << "fa-IR"
                               << "fa";
        QTest::addRow("kazakh") << "kk"
                                << "kk";
    }

    void lookupByLanguageCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, localeName);
        QCOMPARE(lookupAppLocalizations(locale)->localeName(), localeName);
        QVERIFY(LanguageTag::isSupported(locale));
    }

    // An unsupported code is a programming error that names the locale.
    void lookupRejectsUnsupportedLanguage()
    {
        QVERIFY(!LanguageTag::isSupported(QStringLiteral("de-DE")));
        try {
            lookupAppLocalizations(QStringLiteral("de-DE"));
            // Reached only if the lookup returned normally. An exception of another type is not
            // caught below, so it fails the test as well.
            QFAIL("no exception");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"de-DE"), error.what());
        }
    }

    void textDirection()
    {
        for (const QString &language : kLanguages) {
            const bool rtl = language == u"fa";
            QCOMPARE(lookupAppLocalizations(language)->textDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
            QCOMPARE(LanguageTag::isRightToLeft(language), rtl);
        }
    }

    void inlinePairRule_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addRow("ru") << "ru"
                            << "ру";
        QTest::addRow("en") << "en"
                            << "en";
        QTest::addRow("kk shows English") << "kk"
                                          << "en";
        QTest::addRow("zh shows English") << "zh"
                                          << "en";
        QTest::addRow("fa shows English") << "fa"
                                          << "en";
    }

    // Guards the inline pair rule: Russian only for Russian, English for all
    // other languages, the same in C++ and through the singleton.
    void inlinePairRule()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(inlinePair(language, QStringLiteral("ру"), QStringLiteral("en")), expected);
        L10n strings(language);
        QCOMPARE(strings.pick(QStringLiteral("ру"), QStringLiteral("en")), expected);
    }

    // ---- The QML singleton ---------------------------------------------------

    // Guards against bindings that keep the old language: property reads and
    // parameterised calls alike must follow one languageChanged.
    void singletonSwitchRetranslatesBindings()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        L10n l10n(QStringLiteral("en"));
        L10n::attach(&engine, &l10n);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Halvex
            QtObject {
                property string about: L10n.about
                property string ago: L10n.daysAgo(3)
                property string step: L10n.wizardStep(2, 5)
                property string code: L10n.languageCode
                property bool rtl: L10n.rightToLeft
                property string picked: L10n.pick("да", "yes")
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("about").toString(), QStringLiteral("About"));
        QCOMPARE(object->property("ago").toString(), QStringLiteral("3d ago"));
        QCOMPARE(object->property("code").toString(), QStringLiteral("en"));

        QSignalSpy changed(&l10n, &L10n::languageChanged);
        l10n.setLanguage(QStringLiteral("ru"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(object->property("about").toString(), QStringLiteral("О приложении"));
        QCOMPARE(object->property("ago").toString(), QStringLiteral("3 дн назад"));
        QCOMPARE(object->property("step").toString(), QStringLiteral("Шаг 2 из 5"));
        QCOMPARE(object->property("picked").toString(), QStringLiteral("да"));
        QCOMPARE(object->property("rtl").toBool(), false);

        l10n.setLanguage(QStringLiteral("fa"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(object->property("ago").toString(), QStringLiteral("3 روز پیش"));
        QCOMPARE(object->property("rtl").toBool(), true);
        QCOMPARE(object->property("picked").toString(), QStringLiteral("yes"));

        // The same language again changes nothing; an unknown one is English.
        l10n.setLanguage(QStringLiteral("fa-IR"));
        QCOMPARE(changed.count(), 2);
        l10n.setLanguage(QStringLiteral("de"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(object->property("code").toString(), QStringLiteral("en"));
        QCOMPARE(object->property("about").toString(), QStringLiteral("About"));
    }

    // Guards against a process-wide instance: each engine without an attached
    // object gets its own English one, owned by C++ and reused.
    void singletonPerEngine()
    {
        QQmlEngine first;
        QQmlEngine second;
        // The engine is passed twice because a singleton's create function takes it once as
        // QQmlEngine and once as QJSEngine.
        L10n *a = L10n::create(&first, &first);
        L10n *b = L10n::create(&second, &second);
        QVERIFY(a && b);
        QVERIFY(a != b);
        QCOMPARE(L10n::create(&first, &first), a);
        QCOMPARE(L10n::fromEngine(&first), a);
        QCOMPARE(a->languageCode(), QStringLiteral("en"));
        // With C++ ownership the engine's garbage collector leaves the object alone, so the
        // pointer kept for later create calls stays usable.
        QCOMPARE(QJSEngine::objectOwnership(a), QJSEngine::CppOwnership);

        // Declared before the engine, so it is destroyed after it and outlives everything that may
        // refer to it.
        L10n attached(QStringLiteral("kk"));
        QQmlEngine third;
        L10n::attach(&third, &attached);
        // An attached object takes precedence: create returns it instead of making a new English
        // one.
        QCOMPARE(L10n::create(&third, &third), &attached);
    }

    // Guards against an engine left pointing at a destroyed object.
    void destroyedObjectDetaches()
    {
        QQmlEngine engine;
        auto l10n = std::make_unique<L10n>(QStringLiteral("en"));
        L10n::attach(&engine, l10n.get());
        QCOMPARE(L10n::fromEngine(&engine), l10n.get());
        // Destroys the object while its engine lives on. Afterwards the lookup must give null, not
        // the old address.
        l10n.reset();
        QCOMPARE(L10n::fromEngine(&engine), nullptr);
    }

    void followsLocaleProvider()
    {
        MemoryPreferencesStore store;
        LocaleProvider provider(store, [] { return QStringList{QStringLiteral("de-DE")}; });
        L10n l10n(QStringLiteral("ru"));
        l10n.follow(&provider);
        QCOMPARE(l10n.languageCode(), QStringLiteral("en"));

        QSignalSpy changed(&l10n, &L10n::languageChanged);
        provider.setLocale(QStringLiteral("kk"));
        QCOMPARE(l10n.languageCode(), QStringLiteral("kk"));
        QCOMPARE(changed.count(), 1);
        provider.setLocale(QString());
        QCOMPARE(l10n.languageCode(), QStringLiteral("en"));
    }

    // ---- The generator -------------------------------------------------------
    // The generator is a CMake script run by the build machine's cmake; a
    // cross-built test runs on the target, which has no such cmake.
#if defined(HALVEX_CMAKE_COMMAND)

    // The unmodified sources generate cleanly (so the failures below come
    // from the defects they plant, not from the set-up).
    void generatorAcceptsTheSources()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strings = copyStrings(dir.path());
        // The copied tables go in and the output lands in the same temporary folder, so neither
        // the sources nor the build's own files are touched.
        const auto [exitCode, output] = runGenerator(strings, dir.filePath("out"));
        QVERIFY2(exitCode == 0, qPrintable(output));
        QFile header(dir.filePath("out/AppLocalizations.h"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QByteArray text = header.readAll();
        // One entry with parameters and one without are looked for, as they take different forms
        // in the header. The first also shows that the parameters keep their names and order.
        QVERIFY(text.contains("virtual QString wizardStep(int step, int total) const = 0;"));
        QVERIFY(text.contains("virtual QString about() const = 0;"));
    }

    void generatorRejectsBrokenTables_data()
    {
        using Edit = TableEdit;
        QTest::addColumn<QString>("language");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing key") << "ru" << Edit([](QJsonObject &t) { t.remove("wizardStep"); })
                                     << "ru.json is missing: wizardStep";
        QTest::addRow("unknown key") << "kk" << Edit([](QJsonObject &t) { t.insert("strayEntry", "x"); })
                                     << "kk.json has keys that en.json lacks: strayEntry";
        QTest::addRow("blank text") << "zh" << Edit([](QJsonObject &t) { t.insert("about", "  "); })
                                    << "zh.json: \"about\" is empty";
        QTest::addRow("dropped argument") << "fa" << Edit([](QJsonObject &t) { t.insert("daysAgo", "روز پیش"); })
                                          << "fa.json: \"daysAgo\" leaves out its parameter {days}";
        QTest::addRow("foreign placeholder")
            << "en" << Edit([](QJsonObject &t) { t.insert("about", "About {version}"); })
            << "en.json: \"about\" uses {version}, which is not a parameter of this entry";
        QTest::addRow("plural form missing") << "ru" << Edit([](QJsonObject &t) {
            QJsonObject forms = t["deviceCountLabel"].toObject();
            forms.remove("few");
            t.insert("deviceCountLabel", forms);
        }) << "ru.json: \"deviceCountLabel\" lacks its \"few\" form";
        QTest::addRow("plural form foreign to the language") << "en" << Edit([](QJsonObject &t) {
            QJsonObject forms = t["deviceCountLabel"].toObject();
            forms.insert("few", "{count} devices");
            t.insert("deviceCountLabel", forms);
        }) << "en.json: \"deviceCountLabel\" must have exactly the forms";
        QTest::addRow("plural as plain text")
            << "kk" << Edit([](QJsonObject &t) { t.insert("deviceCountLabel", "{count} құрылғы"); })
            << "kk.json: \"deviceCountLabel\" is a plural entry";
    }

    // Guards the build against incomplete or inconsistent tables: the
    // generator fails and says which language and key are at fault.
    void generatorRejectsBrokenTables()
    {
        using Edit = TableEdit;
        QFETCH(QString, language);
        QFETCH(Edit, edit);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strings = copyStrings(dir.path());
        const QString path = strings + "/" + language + ".json";
        QJsonObject table = readJson(path);
        edit(table);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(table).toJson());
        file.close();

        const auto [exitCode, output] = runGenerator(strings, dir.filePath("out"));
        QVERIFY2(exitCode != 0, "the generator accepted a broken table");
        // CMake wraps long messages; compare with whitespace folded.
        QVERIFY2(output.simplified().contains(message), qPrintable(output));
    }
#endif

private:
#if defined(HALVEX_CMAKE_COMMAND)
    // Copies every JSON file, so the manifest comes along with the language tables. The folder is
    // made first because QFile::copy does not create one.
    static QString copyStrings(const QString &root)
    {
        const QString target = root + "/strings";
        QDir().mkpath(target);
        const QDir source(QStringLiteral(HALVEX_L10N_STRINGS_DIR));
        for (const QString &name : source.entryList({"*.json"}, QDir::Files))
            QFile::copy(source.filePath(name), target + "/" + name);
        return target;
    }

    static std::pair<int, QString> runGenerator(const QString &strings, const QString &out)
    {
        QDir().mkpath(out);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(HALVEX_CMAKE_COMMAND),
                      {"-DSTRINGS_DIR=" + strings, "-DOUTPUT_DIR=" + out, "-P", QStringLiteral(HALVEX_L10N_GENERATOR)});
        if (!process.waitForFinished(120000))
            return {-1, QStringLiteral("the generator did not finish")};
        const QString output = QString::fromUtf8(process.readAll());
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
    }
#endif
};

// The QML used here creates plain objects and no windows, so an application without a GUI is
// enough and the tests need no display.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
