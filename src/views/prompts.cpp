/*
 * Holds the process-wide Prompts in force and its two implementations. QtPrompts opens modal
 * message boxes and file dialogs; ScriptedPrompts records each request and answers from lists a
 * test fills beforehand. Callers fetch Prompts::Current() at each use, so an Install or a
 * ScopedPrompts between calls changes where later prompts go.
 */
#include "prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace nlt {

namespace {
QtPrompts g_qtPrompts;
// Starts at the Qt dialogs and is never null, because Install substitutes them for nullptr.
Prompts* g_current = &g_qtPrompts;
}  // namespace

Prompts& Prompts::Current() { return *g_current; }

Prompts* Prompts::Install(Prompts* p) {
    Prompts* previous = g_current;
    g_current = p != nullptr ? p : &g_qtPrompts;
    return previous;
}

void QtPrompts::Message(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtPrompts::Inform(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString ApplicationTitle() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("NLTConfig") : name;
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    // Yes is the default button; any result other than Yes, including closing the box, gives
    // false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

Prompts::Answer QtPrompts::AskYesNoCancel(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the window returns neither Yes nor No, so it falls to Cancel.
    switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

QString QtPrompts::ChooseFile(QWidget* parent, const FileDialog& d) {
    QFileDialog dialog(parent, d.caption, d.initial, d.filter);
    dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A save dialog that must pick an existing file keeps the save accept mode but accepts only
    // existing files.
    if (d.save && d.mustExist) dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // A cancelled dialog and an empty selection both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void ScriptedPrompts::Message(QWidget*, const QString&, const QString& text) { messages << text; }

void ScriptedPrompts::Inform(QWidget*, const QString&, const QString& text) {
    messages << text;
    informed << text;
}

Prompts::Answer ScriptedPrompts::AskYesNoCancel(QWidget*, const QString&, const QString& text) {
    messages << text;
    // answerAlways takes precedence and leaves the answers list untouched; otherwise answers are
    // consumed from the front.
    if (answerAlways) return *answerAlways;
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

bool ScriptedPrompts::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    // Routed through AskYesNoCancel, so yes/no questions are recorded in messages and consume the
    // same answers list. A scripted No or Cancel, or an empty list, gives false.
    return AskYesNoCancel(parent, title, text) == Answer::Yes;
}

QString ScriptedPrompts::ChooseFile(QWidget*, const FileDialog& dialog) {
    fileDialogs << dialog;
    // The dialog is recorded before its answer is taken, even when files is empty and the result
    // is empty.
    return files.isEmpty() ? QString() : files.takeFirst();
}

}  // namespace nlt
