// SPDX-License-Identifier: MIT
#include "SetupWizardController.h"

#include "SetupWizardFinish.h"
#include "SetupWizardSteps.h"

#include "app/HalvexApp.h"
#include "services/tunnel/TunnelProvider.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>

namespace {

QVariantMap choiceMap(const SetupWizardChoice &choice)
{
    return {{QStringLiteral("textKey"), choice.textKey},
            {QStringLiteral("hintKey"), choice.hintKey},
            {QStringLiteral("value"), choice.value}};
}

// The result points into the step's own list; callers pass entries of the static table, so it
// stays valid. An unanswered page's invalid QVariant matches no choice and gives null.
const SetupWizardChoice *choiceFor(const SetupWizardStep &step, const QVariant &value)
{
    for (const SetupWizardChoice &choice : step.choices) {
        if (choice.value == value)
            return &choice;
    }
    return nullptr;
}

// Keeps "no answer" apart from "No": toBool() alone would turn both into false, and finish() would
// then write settings for skipped questions.
std::optional<bool> flag(const QVariant &value)
{
    return value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

} // namespace

SetupWizardController::SetupWizardController(QObject *parent) : QObject(parent)
{
    // Needed before any other call: it sizes m_answers, which choose() indexes by page.
    reset();
}

SetupWizardController *SetupWizardController::create(QQmlEngine *engine, QJSEngine *)
{
    auto *controller = new SetupWizardController;
    controller->m_engine = engine;
    return controller;
}

int SetupWizardController::stepCount() const
{
    return SetupWizardSteps::kCount;
}

int SetupWizardController::questionCount() const
{
    return SetupWizardSteps::kQuestionCount;
}

bool SetupWizardController::onQuestion() const
{
    // at() needs a valid index; reset() and go() keep m_step between 0 and kCount - 1.
    return SetupWizardSteps::all().at(m_step).isQuestion();
}

QVariantMap SetupWizardController::page() const
{
    const SetupWizardStep &step = SetupWizardSteps::all().at(m_step);
    QVariantList choices;
    for (const SetupWizardChoice &choice : step.choices)
        choices.append(choiceMap(choice));
    return {{QStringLiteral("id"), step.id},
            {QStringLiteral("titleKey"), step.titleKey},
            {QStringLiteral("bodyKey"), step.bodyKey},
            {QStringLiteral("icon"), step.icon},
            {QStringLiteral("choices"), choices}};
}

QVariant SetupWizardController::answerAt(int step) const
{
    return step >= 0 && step < m_answers.size() ? m_answers.at(step) : QVariant();
}

QVariantList SetupWizardController::summary() const
{
    QVariantList rows;
    const QList<SetupWizardStep> &steps = SetupWizardSteps::all();
    for (int i = 0; i < steps.size(); ++i) {
        // The stored answer is matched to its choice again to get the label. Unanswered pages and
        // the last page match nothing, so answers on pages 0 and 3 alone give two rows.
        const SetupWizardChoice *chosen = choiceFor(steps.at(i), answerAt(i));
        if (!chosen)
            continue;
        rows.append(QVariantMap{{QStringLiteral("icon"), steps.at(i).icon},
                                {QStringLiteral("titleKey"), steps.at(i).titleKey},
                                {QStringLiteral("answerKey"), chosen->textKey}});
    }
    return rows;
}

SetupWizardAnswers SetupWizardController::answers() const
{
    SetupWizardAnswers answers;
    answers.restrictiveRegion = flag(answerAt(SetupWizardSteps::Region));
    answers.publicWifi = flag(answerAt(SetupWizardSteps::PublicWifi));
    answers.launchAtStartup = flag(answerAt(SetupWizardSteps::Autostart));
    if (const QVariant dns = answerAt(SetupWizardSteps::Dns); dns.isValid())
        answers.dnsChoice = dns.toString();
    answers.connectOnLaunch = flag(answerAt(SetupWizardSteps::AutoConnect));
    return answers;
}

void SetupWizardController::setTargets(TunnelProvider *tunnel, PreferencesStore *prefs)
{
    m_tunnel = tunnel;
    m_prefs = prefs;
}

void SetupWizardController::reset()
{
    m_step = 0;
    m_answers = QVariantList(SetupWizardSteps::kCount);
    m_finishing = false;
    emit stepChanged();
    emit changed();
}

void SetupWizardController::start()
{
    // reset() leaves m_active alone, so it is raised afterwards and announced by a further
    // changed().
    reset();
    m_active = true;
    emit changed();
}

void SetupWizardController::dismiss()
{
    // Refused while the answers are being applied; the callback in finish() closes the wizard
    // then.
    if (m_finishing || !m_active)
        return;
    m_active = false;
    emit changed();
}

void SetupWizardController::choose(const QVariant &value)
{
    if (!onQuestion() || m_finishing)
        return;
    const SetupWizardChoice *chosen = choiceFor(SetupWizardSteps::all().at(m_step), value);
    if (!chosen)
        return;
    // Stores the table's value, not the argument: QVariant treats the number 1 as equal to true,
    // and the answer should keep the table's type.
    m_answers[m_step] = chosen->value;
    emit changed();
}

void SetupWizardController::go(int step)
{
    m_step = std::clamp(step, 0, SetupWizardSteps::kCount - 1);
    emit stepChanged();
    // answer, canGoBack and canGoNext depend on the page but notify through changed(), so
    // stepChanged() alone would leave their bindings stale.
    emit changed();
}

void SetupWizardController::back()
{
    if (canGoBack())
        go(m_step - 1);
}

// An answer given before skipping stays.
void SetupWizardController::skip()
{
    if (onQuestion())
        go(m_step + 1);
}

void SetupWizardController::next()
{
    if (canGoNext())
        go(m_step + 1);
}

bool SetupWizardController::resolveTargets()
{
    // m_tunnel becomes null by itself when its object is destroyed. If either target is missing,
    // both are taken from the application root, replacing one set earlier.
    if (m_tunnel && m_prefs)
        return true;
    HalvexApp *root = HalvexApp::fromEngine(m_engine ? m_engine : qmlEngine(this));
    if (!root)
        return false;
    m_tunnel = &root->tunnel();
    m_prefs = &root->prefs();
    return true;
}

void SetupWizardController::finish()
{
    // Without targets nothing changes, and the wizard stays open on its last page.
    if (onQuestion() || m_finishing || !resolveTargets())
        return;
    // Set before the task starts, so that choose(), dismiss() and a second finish() are refused
    // while it is suspended.
    m_finishing = true;
    emit changed();
    QPointer<SetupWizardController> self(this);
    // The task gets its own copy of the answers, so a reset() in the meantime does not alter what
    // is applied.
    QCoro::connect(SetupWizardFinish::apply(answers(), *m_tunnel, *m_prefs), this, [self] {
        if (!self)
            return;
        // Both flags drop before the signals, so handlers already see a closed, idle wizard.
        self->m_finishing = false;
        self->m_active = false;
        emit self->changed();
        emit self->finished();
    });
}
