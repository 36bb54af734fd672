// Every question and message the GUI puts to the user goes through Prompts, so
// that tests (and the offscreen platform) can answer without a modal loop.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace nlt {

class Prompts {
public:
    enum class Answer { Yes, No, Cancel };

    struct FileDialog {
        QString caption;
        QString initial;    // proposed name or folder
        QString filter;     // Qt filter: "Text (*.txt);;..."
        bool save = false;
        bool mustExist = false;
    };

    virtual ~Prompts() = default;
    // A message box with an OK button and the warning icon.
    virtual void Message(QWidget* parent, const QString& title, const QString& text) = 0;
    // A message box with an OK button and the information icon: the closing
    // text of something that went as asked.
    virtual void Inform(QWidget* parent, const QString& title, const QString& text) { Message(parent, title, text); }
    // Yes and No buttons; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes, No and Cancel buttons.
    virtual Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // An empty result means the dialog was cancelled.
    virtual QString ChooseFile(QWidget* parent, const FileDialog& dialog) = 0;

    // The prompts in force; the Qt dialogs unless a test installed its own.
    static Prompts& Current();
    // Installs p (nullptr restores the Qt dialogs); returns the previous one.
    static Prompts* Install(Prompts* p);
};

// Modal Qt message boxes and file dialogs.
class QtPrompts : public Prompts {
public:
    void Message(QWidget* parent, const QString& title, const QString& text) override;
    void Inform(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
    QString ChooseFile(QWidget* parent, const FileDialog& dialog) override;
};

// Records every prompt and answers from scripted lists; used by tests.
class ScriptedPrompts : public Prompts {
public:
    QStringList messages;               // texts of every Message, Inform and question, in order
    QStringList informed;               // texts of every Inform (the information icon), in order
    QList<Answer> answers;              // taken from the front; Cancel when empty
    std::optional<Answer> answerAlways; // when set, the answer to every question
    QStringList files;                  // taken from the front; "" when empty
    QList<FileDialog> fileDialogs;      // every file dialog asked for

    void Message(QWidget* parent, const QString& title, const QString& text) override;
    void Inform(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;  // Yes: true
    Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
    QString ChooseFile(QWidget* parent, const FileDialog& dialog) override;
};

// The title of the application's own boxes: its display name, else NLTConfig.
QString ApplicationTitle();

// Installs prompts for a scope and restores the previous ones.
class ScopedPrompts {
public:
    explicit ScopedPrompts(Prompts* p) : previous_(Prompts::Install(p)) {}
    ~ScopedPrompts() { Prompts::Install(previous_); }
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    Prompts* previous_;
};

}  // namespace nlt
