// SPDX-License-Identifier: MIT
#include "services/locale/LocaleProvider.h"
#include "services/storage/MemoryPreferencesStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Wraps a fixed list in the callable the provider asks for the system's languages. The list is
// captured by value, so a temporary such as the one in systemPrefers({"ru"}) may die before the
// provider makes the call.
LocaleProvider::PreferredLanguages systemPrefers(const QStringList &languages)
{
    return [languages] { return languages; };
}

} // namespace

// Every test builds its own in-memory store and provider, so no stored choice leaks from one test
// to the next. The store is declared before the provider that works on it: locals are destroyed in
// reverse order, so the provider goes first.
class TestLocaleProvider : public QObject {
    Q_OBJECT

private slots:
    void resolution_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("languageCode");
        QTest::addColumn<QString>("displayName");
        // A default QVariant is invalid, which resolution() takes as "write nothing", so these
        // rows run with the key missing.
        const QVariant none;
        QTest::addRow("system ru-KZ") << none << QStringList{"ru-KZ", "en-US"} << "ru"
                                      << "System";
        QTest::addRow("system zh-TW") << none << QStringList{"zh-TW"} << "zh"
                                      << "System";
        QTest::addRow("system zh-Hant-TW") << none << QStringList{"zh-Hant-TW"} << "zh"
                                           << "System";
        // An unsupported system language changes only the resolved code, to "en"; the shown name
        // stays "System" because no choice is stored.
        QTest::addRow("system de") << none << QStringList{"de"} << "en"
                                   << "System";
        // The search goes on past "de-DE" to "fa-IR", which counts as "fa"; English is only for a
        // list without a match.
        QTest::addRow("system de then fa") << none << QStringList{"de-DE", "fa-IR"} << "fa"
                                           << "System";
        QTest::addRow("system none at all") << none << QStringList{} << "en"
                                            << "System";
        QTest::addRow("stored kk beats system")
            << QVariant("kk") << QStringList{"ru-RU"} << "kk" << QStringLiteral("Қазақша");
        // An unsupported stored code does not hand over to the system: the result is "en" although
        // the system list holds a supported "ru-RU".
        QTest::addRow("stored unsupported") << QVariant("xx") << QStringList{"ru-RU"} << "en"
                                            << "xx";
        QTest::addRow("stored with region")
            << QVariant("ru-KZ") << QStringList{"en"} << "ru" << QStringLiteral("Русский");
        // A value of the wrong kind reads as absent: follow the system.
        QTest::addRow("stored non-text") << QVariant(42) << QStringList{"fa"} << "fa"
                                         << "System";
    }

    // Guards the UI language resolution: region and script ignored, the
    // first supported system language wins, English otherwise, and a stored
    // unsupported code shows as itself while the UI falls back to English.
    void resolution()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, languageCode);
        QFETCH(QString, displayName);

        MemoryPreferencesStore store;
        if (stored.isValid())
            store.setValue(LocaleProvider::kLocaleKey, stored);
        LocaleProvider provider(store, systemPrefers(system));
        QCOMPARE(provider.languageCode(), languageCode);
        QCOMPARE(provider.currentDisplayName(), displayName);
        // The loaded texts must follow the resolved language, not the stored one: with "xx"
        // stored, the name is "xx" but localeName() is "en".
        QCOMPARE(provider.localizations()->localeName(), languageCode);
    }

    void storedChoiceIsLanguageOnly()
    {
        MemoryPreferencesStore store;
        // Writes the key directly, past setLocale(), so the region has to be dropped when the
        // stored value is read.
        store.setString(LocaleProvider::kLocaleKey, QStringLiteral("ru-KZ"));
        LocaleProvider provider(store, systemPrefers({}));
        QCOMPARE(provider.locale(), QStringLiteral("ru"));
    }

    void choosingStoresTheLanguageCode()
    {
        MemoryPreferencesStore store;
        LocaleProvider provider(store, systemPrefers({"ru"}));
        // An empty locale() means that no choice was made, even though the system list already
        // resolves to "ru".
        QVERIFY(provider.locale().isEmpty());
        provider.setLocale(QStringLiteral("kk"));
        // value_or() turns a missing key into an empty string, so a choice that was not stored
        // fails the comparison instead of dereferencing an empty optional.
        QCOMPARE(store.string(LocaleProvider::kLocaleKey).value_or(QString()), QStringLiteral("kk"));
        QCOMPARE(provider.languageCode(), QStringLiteral("kk"));
        // Region never reaches the store.
        provider.setLocale(QStringLiteral("zh-TW"));
        QCOMPARE(store.string(LocaleProvider::kLocaleKey).value_or(QString()), QStringLiteral("zh"));
    }

    // Guards against "System" being stored as a value instead of removing
    // the key.
    void choosingSystemRemovesTheKey()
    {
        MemoryPreferencesStore store;
        store.setString(LocaleProvider::kLocaleKey, QStringLiteral("fa"));
        LocaleProvider provider(store, systemPrefers({"ru-RU"}));
        // Shows that the stored "fa" wins first, so the "ru" at the end can only come from the
        // system list.
        QCOMPARE(provider.languageCode(), QStringLiteral("fa"));

        QSignalSpy changed(&provider, &LocaleProvider::changed);
        provider.setLocale(QString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!store.contains(LocaleProvider::kLocaleKey));
        QVERIFY(provider.locale().isEmpty());
        QCOMPARE(provider.currentDisplayName(), QStringLiteral("System"));
        QCOMPARE(provider.languageCode(), QStringLiteral("ru"));
    }

    // Guards the order: listeners hear of the change while the store still
    // holds the previous choice.
    void notifiesBeforeStoring()
    {
        MemoryPreferencesStore store;
        store.setString(LocaleProvider::kLocaleKey, QStringLiteral("ru"));
        LocaleProvider provider(store, systemPrefers({}));

        QList<QVariant> seenInStore;
        QList<QString> seenChoice;
        // The slot runs inside setLocale(), as sender and receiver share a thread, so it sees the
        // store exactly as it is at the moment of the signal.
        connect(&provider, &LocaleProvider::changed, this, [&] {
            seenInStore << store.value(LocaleProvider::kLocaleKey);
            seenChoice << provider.locale();
        });
        // Step by step: the first call signals with choice "zh" while the store holds "ru", the
        // second with an empty choice while the store holds "zh". The provider's own locale() is
        // thus already new when the store is one step behind.
        provider.setLocale(QStringLiteral("zh"));
        provider.setLocale(QString());

        QCOMPARE(seenChoice, (QList<QString>{QStringLiteral("zh"), QString()}));
        QCOMPARE(seenInStore, (QList<QVariant>{QVariant(QStringLiteral("ru")), QVariant(QStringLiteral("zh"))}));
        QVERIFY(!store.contains(LocaleProvider::kLocaleKey));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addRow("system") << QString() << "System";
        QTest::addRow("en") << "en"
                            << "English";
        QTest::addRow("ru") << "ru" << QStringLiteral("Русский");
        QTest::addRow("zh") << "zh" << QStringLiteral("中文");
        QTest::addRow("fa") << "fa" << QStringLiteral("فارسی");
        QTest::addRow("kk") << "kk" << QStringLiteral("Қазақша");
        // A code without a known name comes back unchanged, which is also how a stored "xx" gets
        // its name.
        QTest::addRow("other code") << "de"
                                    << "de";
    }

    void displayNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        MemoryPreferencesStore store;
        LocaleProvider provider(store, systemPrefers({}));
        QCOMPARE(provider.displayName(code), name);
    }

    void farsiIsRightToLeft()
    {
        MemoryPreferencesStore store;
        LocaleProvider provider(store, systemPrefers({"fa-IR"}));
        QVERIFY(provider.rightToLeft());
        QCOMPARE(provider.layoutDirection(), Qt::RightToLeft);
        // The direction is worked out from the current language, so leaving Farsi has to turn it
        // back without a new provider.
        provider.setLocale(QStringLiteral("kk"));
        QVERIFY(!provider.rightToLeft());
        QCOMPARE(provider.layoutDirection(), Qt::LeftToRight);
    }

    void supportedLanguagesInOrder()
    {
        MemoryPreferencesStore store;
        LocaleProvider provider(store, systemPrefers({}));
        // List comparison is sensitive to order, so moving a language fails here just as adding or
        // dropping one does.
        QCOMPARE(provider.supportedLanguages(), (QStringList{"en", "ru", "zh", "fa", "kk"}));
    }

    // The system's languages are asked at resolution time, so a change of
    // the operating system's language shows on the next notification.
    void systemLanguagesReadWhenResolving()
    {
        MemoryPreferencesStore store;
        QStringList system{"de"};
        // Captured by reference, unlike in systemPrefers(), so the later assignment is visible to
        // the provider. No setter runs between the two checks; a language cached at construction
        // would still give "en" at the second.
        LocaleProvider provider(store, [&system] { return system; });
        QCOMPARE(provider.languageCode(), QStringLiteral("en"));
        system = {"zh-CN"};
        QCOMPARE(provider.languageCode(), QStringLiteral("zh"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLocaleProvider)
#include "tst_locale_provider.moc"
