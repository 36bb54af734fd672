// The commands that watch the line and keep what it carries:
// "Прослушивание линии..." and "Записывать значения в файл...", with the
// status bar's indicator of the recordings that run.
#pragma once

class QLabel;

namespace nlt {

class CMainFrame;

void InstallLineCommands(CMainFrame& frame);

// The status bar's "Запись в файл: NAME" while any document records; nullptr otherwise.
QLabel* RecordingIndicator(const CMainFrame& frame);

}  // namespace nlt
