// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QAccessibleInterface;

// Reads the accessibility tree below one screen, dialog or sheet as a
// screen reader gets it, and finds what a person using one cannot work
// with: a control without a name, with a name made of no letter or digit,
// named by its sample text or by the same words as another control of the
// screen (tabs excepted: a tab may bear its page's name); a control of a
// kind that does not tell its state (a switch that is no check box, a
// segment that is no tab, a current tab or location not selected, an
// expandable one not expandable, a row without an action); and decorations
// (icons, the logo, flags, separators, the labels inside a control) read
// out beside what they decorate.
class AccessibleTreeAudit {
public:
    struct Counts {
        int interactive = 0;
        int unnamed = 0;
        int badlyNamed = 0;
        int wrongRoleOrState = 0;
        int decorative = 0;
    };

    // Walks the trees below the roots (roots included), one screen's;
    // hidden nodes and what they hold are skipped, as a screen reader
    // skips them.
    void inspect(const QList<QAccessibleInterface *> &roots);

    Counts counts() const;
    QStringList findings() const { return m_findings; }
    // The walked tree, one line a node, for a failure's message.
    QString outline() const { return m_outline.join(QLatin1Char('\n')); }

    // Whether a person works the node: presses, types into or chooses it.
    static bool isInteractive(QAccessibleInterface *node);

private:
    struct Control {
        QAccessibleInterface *node;
        QString name;
        QString label; // how a finding names it
    };
    enum Fault { Unnamed, BadlyNamed, WrongRoleOrState, Decorative, FaultKinds };

    void walk(QAccessibleInterface *node, int depth, QAccessibleInterface *control);
    void checkName(QAccessibleInterface *node, const QString &label);
    void checkState(QAccessibleInterface *node, const QString &label);
    void checkDecoration(QAccessibleInterface *node, QAccessibleInterface *control, const QString &label);
    void checkRepeatedNames();
    void add(Fault fault, QAccessibleInterface *node, const QString &label, const QString &what);

    int m_interactive = 0;
    QSet<QAccessibleInterface *> m_faulty[FaultKinds];
    QStringList m_findings;
    QStringList m_outline;
    QList<Control> m_controls;
};
