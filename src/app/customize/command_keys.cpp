/*
 * Maps the registry's command ids to shortcut lists held on their QActions, and those actions stay
 * the only record of the current keys. AssignKey refuses a key that another command already has,
 * so a key taken that way belongs to one command. RemoveKey and ResetKeys change the lists
 * directly. Every change goes through ApplyKeys, which also rewrites the menu text and emits
 * changed. The constructor restores saved keys from QSettings at once, and Save writes back only
 * the commands whose keys differ from the table's.
 */
#include "customize/command_keys.h"

#include <QAction>
#include <QMainWindow>
#include <QSettings>

#include "command_registry.h"
#include "customize/command_catalog.h"
#include "prompts.h"

namespace nlt {

namespace {
const QString kKeysGroup = QStringLiteral("Settings/Keyboard");
}  // namespace

CommandKeys::CommandKeys(CommandRegistry& commands, QObject* parent) : QObject(parent), commands_(commands) { Restore(); }

QList<QKeySequence> CommandKeys::Keys(int command) const {
    QAction* a = commands_.Action(command);
    return a != nullptr ? a->shortcuts() : QList<QKeySequence>{};
}

QList<QKeySequence> CommandKeys::DefaultKeys(int command) const {
    const Command* c = commands_.FindCommand(command);
    return c != nullptr ? c->keys : QList<QKeySequence>{};
}

// Scans the commands in AllCommands order and returns the first one holding the key; 0 stands for
// no command.
int CommandKeys::CommandWithKey(const QKeySequence& key) const {
    for (int id : AllCommands(commands_))
        if (Keys(id).contains(key)) return id;
    return 0;
}

bool CommandKeys::AssignKey(int command, const QKeySequence& key, QWidget* parent) {
    if (commands_.Action(command) == nullptr || key.isEmpty()) return false;
    const int holder = CommandWithKey(key);
    // Assigning a key the command already has succeeds without adding it twice.
    if (holder == command) return true;
    if (holder != 0) {
        Prompts::Current().Message(parent != nullptr ? parent : &commands_.Window(), tr("Настройка"),
                                   tr("Сочетание клавиш %1 уже назначено команде «%2».")
                                       .arg(key.toString(QKeySequence::NativeText), CommandName(commands_, holder)));
        return false;
    }
    // The new key is appended, so the first key, the one the menu shows, stays as it was.
    QList<QKeySequence> keys = Keys(command);
    keys << key;
    ApplyKeys(command, keys);
    return true;
}

void CommandKeys::RemoveKey(int command, const QKeySequence& key) {
    QList<QKeySequence> keys = Keys(command);
    if (keys.removeAll(key) > 0) ApplyKeys(command, keys);
}

void CommandKeys::ResetKeys() {
    for (int id : AllCommands(commands_)) ApplyKeys(id, DefaultKeys(id));
}

void CommandKeys::ApplyKeys(int command, const QList<QKeySequence>& keys) {
    QAction* a = commands_.Action(command);
    const Command* c = commands_.FindCommand(command);
    if (a == nullptr || c == nullptr) return;
    a->setShortcuts(keys);
    // The menu item names the first key, as the table's text does.
    if (keys == c->keys) {
        a->setText(c->text);
    } else {
        // Example: table text "Open\tCtrl+O" with keys [F3, Ctrl+O] becomes "Open\tF3", and with
        // no keys just "Open".
        const QString base = c->text.section(QLatin1Char('\t'), 0, 0);
        a->setText(keys.isEmpty() ? base : base + QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText));
    }
    emit changed();
}

void CommandKeys::Restore() {
    QSettings settings;
    settings.beginGroup(kKeysGroup);
    std::vector<std::pair<int, QList<QKeySequence>>> stored;
    // Each child key is a command id. Names that are not numbers, or that name no action, are
    // skipped. Within an entry, sequences containing an unreadable key are dropped, and so are
    // repeated ones.
    for (const QString& name : settings.childKeys()) {
        bool ok = false;
        const int id = name.toInt(&ok);
        if (!ok || commands_.Action(id) == nullptr) continue;
        QList<QKeySequence> keys;
        for (const QKeySequence& k :
             QKeySequence::listFromString(settings.value(name).toString(), QKeySequence::PortableText)) {
            bool valid = !k.isEmpty();
            for (int i = 0; i < k.count(); ++i)
                if (k[i].key() == Qt::Key_unknown) valid = false;
            if (valid && !keys.contains(k)) keys << k;
        }
        stored.emplace_back(id, keys);
    }
    settings.endGroup();
    // Clear first, so that keys moved between commands find their place in
    // any order; a key another command still holds stays with that command.
    for (const auto& [id, keys] : stored) ApplyKeys(id, {});
    for (const auto& [id, keys] : stored) {
        QList<QKeySequence> free;
        for (const QKeySequence& k : keys)
            if (CommandWithKey(k) == 0) free << k;
        ApplyKeys(id, free);
    }
}

void CommandKeys::Save() const {
    QSettings settings;
    // The group is cleared first, so a command set back to its table keys loses its old entry.
    settings.remove(kKeysGroup);
    for (int id : AllCommands(commands_)) {
        const QList<QKeySequence> keys = Keys(id);
        if (keys != DefaultKeys(id))
            settings.setValue(kKeysGroup + QLatin1Char('/') + QString::number(id),
                              QKeySequence::listToString(keys, QKeySequence::PortableText));
    }
}

}  // namespace nlt
