// The shortcuts of the main window's commands: the command table's keys and
// the user's changes to them. A key is given to one command only; one already
// taken is refused with a message. Kept under "Settings/Keyboard" as the keys
// of each command that differ from the table; an entry for a command that is
// gone, or a key that cannot be read, is skipped.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

namespace nlt {

class CommandRegistry;

class CommandKeys : public QObject {
    Q_OBJECT

public:
    // Applies the saved keys to the registry's actions.
    explicit CommandKeys(CommandRegistry& commands, QObject* parent = nullptr);

    // The command's keys now, and its keys in the command table.
    QList<QKeySequence> Keys(int command) const;
    QList<QKeySequence> DefaultKeys(int command) const;
    // The command that has `key`, or 0.
    int CommandWithKey(const QKeySequence& key) const;
    // Gives `key` to the command; refused with a message (over `parent`) when
    // another command has it.
    bool AssignKey(int command, const QKeySequence& key, QWidget* parent = nullptr);
    void RemoveKey(int command, const QKeySequence& key);
    void ResetKeys();

    void Save() const;

signals:
    void changed();

private:
    void Restore();
    void ApplyKeys(int command, const QList<QKeySequence>& keys);

    CommandRegistry& commands_;
};

}  // namespace nlt
