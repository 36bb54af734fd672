/*
 * Moves a job's questions onto the UI thread, where Show answers each one once. A question already
 * answered is skipped, and declining mode answers No. A yes/no question takes the user's reply,
 * and a plain message answers yes once its box is closed.
 */
#include "ui_job_prompt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core_texts.h"
#include "prompts.h"

namespace nlt {

UiJobPrompt::UiJobPrompt(QWidget* parent) : parent_(parent) {}

void UiJobPrompt::Ask(std::shared_ptr<JobQuestion> question) {
    // The shared_ptr is captured by value, which keeps the question alive until the queued Show
    // runs.
    QMetaObject::invokeMethod(this, [this, question] { Show(question); }, Qt::QueuedConnection);
}

void UiJobPrompt::Show(const std::shared_ptr<JobQuestion>& question) {
    if (question->Answered()) return;
    if (declining_) {
        question->Answer(false);
        return;
    }
    const QString text = JobQuestionText(question->kind());
    if (question->yesNo()) {
        question->Answer(Prompts::Current().AskYesNo(parent_.data(), ApplicationTitle(), text));
    } else {
        Prompts::Current().Message(parent_.data(), ApplicationTitle(), text);
        question->Answer(true);
    }
}

// Created on the first call and parented to the application. If it is ever destroyed, the QPointer
// becomes null and the next call makes a new one.
UiJobPrompt& UiJobPrompt::Shared() {
    static QPointer<UiJobPrompt> prompt;
    if (!prompt) {
        prompt = new UiJobPrompt(nullptr);
        prompt->setParent(QCoreApplication::instance());
    }
    return *prompt;
}

}  // namespace nlt
