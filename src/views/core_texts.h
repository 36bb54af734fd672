// The desktop program's words for what the core reports as values: the
// upload's status and closing texts, the jobs' questions, a refused start,
// a link that could not be opened, a refused value edit. Every text goes
// through the translator under the "CoreTexts" context; the source texts are
// the Russian ones.
#pragma once

#include <QString>

#include "jobs/jobs.h"
#include "jobs/read_pass.h"
#include "link/link_error.h"
#include "model/file_error.h"
#include "model/records.h"
#include "session/device_session.h"
#include "session/write_handover.h"

namespace nlt {

// "Идет запись параметров..."
QString UploadStartedText();
// The closing text: "Запись параметров завершена успешно" or "Запись параметров
// прекращена"; empty for PortFailed (what was shown stays).
QString UploadEndText(UploadEnd end);
QString JobQuestionText(JobQuestion::Kind kind);
// Why a job could not start: the job of the document that runs.
QString JobRunningText(SessionJob running);
QString LinkErrorMessage(LinkError error);
// The message for a refused value edit of `tag` (empty for Ok). A value the
// parameter cannot hold (ConversionFailed) gets what the grid's editor takes,
// DeclaredValueRange: "Ошибка записи значения! Допустимо от -40 до 150 с шагом 1."
// Why a typed value is not one a parameter with a value format can take,
// after "Ошибка записи значения! ".
QString ValueTextErrorText(ValueTextError error, const opcTagInfo& tag);
QString WriteHandOverText(WriteHandOverResult result, const opcTagInfo& tag);
// What went wrong with a file, without its path; the system's detail follows
// after a colon.
QString FileProblemMessage(const FileError& error);
// "Неизвестный тип файла выбрал ты."
QString UnknownExportTypeText();

// Why a parameter was not read: "нет ответа", "устройство отказало: недопустимый
// адрес данных (02)", ...; empty when it was read.
QString TagUnreadText(const TagRead& read);

}  // namespace nlt
