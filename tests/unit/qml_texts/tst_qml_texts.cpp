// SPDX-License-Identifier: MIT
// The string literals of every QML file under src/. A Russian text belongs
// in the string tables; inline it is allowed only as the Russian half of a
// Russian/English pair (`L10n.pick("…", "…")`, a component's `tr("…", "…")`,
// `ru ? "…" : "…"`), which shows English in every other language.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Literal {
    int start; // offset of the opening quote
    int end;   // offset just past the closing quote
    QString text;
};

// The string literals of a QML/JavaScript source, comments skipped. Template
// literals count as one literal each; their ${} parts are not looked into.
QList<Literal> literalsOf(const QString &source)
{
    QList<Literal> found;
    int i = 0;
    const int n = int(source.size());
    while (i < n) {
        const QChar c = source[i];
        if (c == u'/' && i + 1 < n && source[i + 1] == u'/') {
            while (i < n && source[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && source[i + 1] == u'*') {
            const int close = int(source.indexOf(QStringLiteral("*/"), i + 2));
            i = close < 0 ? n : close + 2;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            const int start = i++;
            QString text;
            while (i < n && source[i] != c) {
                if (source[i] == u'\\' && i + 1 < n)
                    ++i;
                text += source[i++];
            }
            found.append({start, ++i, text});
        } else {
            ++i;
        }
    }
    return found;
}

bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return cyrillic.match(text).hasMatch();
}

// Whether the literal at `at` is an argument of a pair call: the innermost
// bracket open before it belongs to a call named pick or tr.
bool insidePairCall(const QString &source, int at)
{
    int depth = 0;
    for (int i = at - 1; i >= 0; --i) {
        const QChar c = source[i];
        if (c == u')' || c == u']' || c == u'}') {
            ++depth;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            if (depth-- > 0)
                continue;
            if (c != u'(')
                return false;
            static const QRegularExpression pairCall(QStringLiteral("(?:^|[^\\w$])(?:\\w+\\.)*(pick|tr)\\s*$"));
            return pairCall.match(source.left(i)).hasMatch();
        } else if (c == u'\n' && depth == 0) {
            // A call spread over lines is still one call; a bracket that
            // closes a block (depth > 0 at a line start) is not ours.
            continue;
        }
    }
    return false;
}

// Whether the literal is the Russian branch of `ru ? "…" : "…"` (the
// condition a flag named ru or russian, the other branch a literal without
// Cyrillic).
bool russianBranchOfPair(const QString &source, const QList<Literal> &literals, int index)
{
    const Literal &literal = literals[index];
    static const QRegularExpression condition(QStringLiteral("(?:^|[^\\w$])(?:\\w+\\.)*(ru|russian)\\s*\\?\\s*$"));
    if (!condition.match(source.left(literal.start)).hasMatch() || index + 1 >= literals.size())
        return false;
    const Literal &other = literals[index + 1];
    const QString between = source.mid(literal.end, other.start - literal.end);
    return between.trimmed() == QStringLiteral(":") && !hasCyrillic(other.text);
}

} // namespace

class TestQmlTexts : public QObject {
    Q_OBJECT

private slots:
    void literalsAreFound();
    void noRussianOutsidePairs_data();
    void noRussianOutsidePairs();
};

// Guards the reader itself: comments and escapes, and which pairs pass.
void TestQmlTexts::literalsAreFound()
{
    const QString source = QStringLiteral("// \"Скопировать\" in a comment\n"
                                          "/* 'Отмена' in a block */\n"
                                          "text: \"Say \\\"да\\\"\"\n"
                                          "title: L10n.pick(\"Войти\", \"Sign in\")\n"
                                          "label: card.tr(\"Exit\", \"Выход\")\n"
                                          "value: chip.russian ? \"сменить\" : \"change\"\n"
                                          "hint: ru ? \"один\" : \"два\"\n"
                                          "other: L10n.pick(\"a\", \"b\") + \"Привет\"\n");
    const QList<Literal> literals = literalsOf(source);
    QStringList texts;
    for (const Literal &literal : literals)
        texts << literal.text;
    QCOMPARE(texts, (QStringList{"Say \"да\"", "Войти", "Sign in", "Exit", "Выход", "сменить", "change", "один", "два",
                                 "a", "b", "Привет"}));
    QList<bool> allowed;
    for (int i = 0; i < literals.size(); ++i)
        allowed << (insidePairCall(source, literals[i].start) || russianBranchOfPair(source, literals, i));
    QCOMPARE(allowed.at(0), false);  // a bare text
    QCOMPARE(allowed.at(1), true);   // pick
    QCOMPARE(allowed.at(4), true);   // tr
    QCOMPARE(allowed.at(5), true);   // ru ? "…" : "…"
    QCOMPARE(allowed.at(7), false);  // both branches Russian: not a pair
    QCOMPARE(allowed.at(11), false); // after a pick, outside it
}

void TestQmlTexts::noRussianOutsidePairs_data()
{
    QTest::addColumn<QString>("path");
    const QString root = QStringLiteral(HALVEX_QML_SOURCE_DIR);
    QDirIterator files(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext())
        paths << files.next();
    paths.sort();
    QVERIFY(paths.size() > 50);
    for (const QString &path : std::as_const(paths))
        QTest::newRow(qPrintable(QDir(root).relativeFilePath(path))) << path;
}

// Guards against a Russian text written into a screen: every other
// language would show it as it is.
void TestQmlTexts::noRussianOutsidePairs()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    const QList<Literal> literals = literalsOf(source);
    QStringList bare;
    for (int i = 0; i < literals.size(); ++i) {
        const Literal &literal = literals[i];
        if (!hasCyrillic(literal.text) || insidePairCall(source, literal.start)
            || russianBranchOfPair(source, literals, i))
            continue;
        const int line = int(source.left(literal.start).count(u'\n')) + 1;
        bare << QStringLiteral("line %1: \"%2\"").arg(line).arg(literal.text);
    }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(TestQmlTexts)
#include "tst_qml_texts.moc"
