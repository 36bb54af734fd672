/*
 * Imports a CSV register map into a new document and exports a document's parameters as such a
 * map. Import reads the whole file and passes the bytes to ReadRegisterMap along with a translated
 * group name. It then either reports the error through ErrorText, or creates an untitled window,
 * moves the parsed tags into its content under the content's mutex, marks it modified and refills
 * the grid. Export proposes a .csv name and writes the map through WriteTextAtomically, turning a
 * FileError into a message.
 */
#include "register_map_command.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <mutex>

#include "child_frame.h"
#include "core_texts.h"
#include "document.h"
#include "document/tag_problem_text.h"
#include "grid_view.h"
#include "main_window.h"
#include "model/atomic_file.h"
#include "model/file_error.h"
#include "prompts.h"

namespace nlt {

namespace {

// Both file dialogs share this filter, so import and export offer the same choices.
QString Filter() { return RegisterMapCommand::tr("Карта регистров CSV (*.csv);;Все файлы (*)"); }

}  // namespace

QString RegisterMapCommand::ErrorText(const RegisterMapError& error, const std::vector<opcTagInfo>& tags) {
    const QString column = QString::fromStdString(error.column);
    const QString field = QString::fromStdString(error.field);
    QString reason;
    // Each problem maps to one phrase, and column and field are filled in only where the phrase
    // uses them. Check problems are worded by TagProblemTexts from the given tags. Import passes
    // no tags, so it uses the default empty list.
    switch (error.problem) {
        case RegisterMapProblem::Empty: reason = tr("нет строки заголовка"); break;
        case RegisterMapProblem::UnknownColumn: reason = tr("неизвестный столбец \"%1\"").arg(column); break;
        case RegisterMapProblem::RepeatedColumn: reason = tr("столбец \"%1\" назван дважды").arg(column); break;
        case RegisterMapProblem::MissingColumn: reason = tr("нет столбца \"%1\"").arg(column); break;
        case RegisterMapProblem::FieldCount: reason = tr("полей больше, чем столбцов в заголовке"); break;
        case RegisterMapProblem::UnclosedQuote: reason = tr("кавычка не закрыта до конца файла"); break;
        case RegisterMapProblem::NotUtf8: reason = tr("столбец \"%1\": текст не в UTF-8").arg(column); break;
        case RegisterMapProblem::NotCp1251:
            reason = tr("столбец \"%1\": знак, которого не может хранить файл документа").arg(column);
            break;
        case RegisterMapProblem::BadValue:
            reason = tr("столбец \"%1\": \"%2\" — недопустимое значение").arg(column, field);
            break;
        case RegisterMapProblem::FormatWithBits: reason = tr("у значения с форматом указан type или другой bits"); break;
        case RegisterMapProblem::ScaleWithSteps: reason = tr("указаны и scale/offset, и steps"); break;
        case RegisterMapProblem::RepeatedId: reason = tr("id %1 уже был").arg(field); break;
        case RegisterMapProblem::Check: reason = TagProblemTexts::Text(error.check, tags); break;
    }
    return tr("строка %1: %2").arg(error.line).arg(reason);
}

void RegisterMapCommand::Import(CMainFrame* frame) {
    Prompts::FileDialog d;
    d.caption = tr("Импорт карты регистров (CSV)");
    d.filter = Filter();
    d.mustExist = true;
    const QString path = Prompts::Current().ChooseFile(frame, d);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::Current().Message(frame, ApplicationTitle(),
                                   tr("Файл %1 не открыт: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The whole file is parsed from memory. The translated group name goes in as a UTF-8
    // std::string.
    auto result = ReadRegisterMap(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                  tr("Параметры").toStdString());
    if (const auto* error = std::get_if<RegisterMapError>(&result)) {
        Prompts::Current().Message(frame, ApplicationTitle(),
                                   tr("Карта регистров %1 не прочитана:\n%2")
                                       .arg(QDir::toNativeSeparators(path), ErrorText(*error)));
        return;
    }
    // No document appears when reading failed. If the new window cannot be created (null), the
    // command ends without a message.
    CChildFrame* window = frame->NewUntitledDocument();
    if (window == nullptr) return;
    nltDocument& doc = *window->Document();
    {
        // The new content's tags are replaced only while its mutex is held.
        std::lock_guard lock(doc.Doc().Mutex());
        doc.Doc().tags = std::move(std::get<std::vector<opcTagInfo>>(result));
    }
    // The document holds imported data that has never been saved, so it is marked modified before
    // the grid is filled from its tags.
    doc.SetModified(true);
    window->View()->FillGrid();
}

void RegisterMapCommand::Export(nltDocument* doc, QWidget* parent) {
    if (doc == nullptr) return;
    Prompts::FileDialog d;
    d.caption = tr("Экспорт карты регистров (CSV)");
    d.filter = Filter();
    d.save = true;
    const QFileInfo source(doc->Path());
    // A saved document proposes its own base name beside it, so /data/plant.cfg gives
    // /data/plant.csv. A document without a path uses its title instead.
    d.initial = source.path() + QLatin1Char('/') +
                (doc->Path().isEmpty() ? doc->Title() : source.completeBaseName()) + QStringLiteral(".csv");
    const QString path = Prompts::Current().ChooseFile(parent, d);
    if (path.isEmpty()) return;
    try {
        // Only FileError is turned into a message box; any other exception passes on to the
        // caller.
        WriteTextAtomically(path.toStdString(), WriteRegisterMap(doc->Doc().GetTags()));
    } catch (const FileError& e) {
        Prompts::Current().Message(parent, ApplicationTitle(), FileProblemMessage(e));
    }
}

}  // namespace nlt
