// Gives the main window's command table the handlers of the device commands:
// polling toggle, upload, the comparison with the device and the reading from
// it, settings, About, export, request size, printing, print preview and the
// parameter chart.
#pragma once

#include <QString>

class QWidget;

namespace nlt {

class CChildFrame;
class CMainFrame;
class nltDocument;
class nltGridView;
struct opcTagInfo;

void InstallDeviceCommands(CMainFrame& frame);

// The tag of the grid's current row; false on a group row or without a selection.
bool SelectedTag(const nltGridView& view, opcTagInfo& tag);

// A chart window on the document of `from`, a tab in the same tab group (one
// more per call). With a selected tag the tag is charted first: a series named
// after it records its values while polling runs. The window closes with the
// document.
CChildFrame* OpenChartWindow(CMainFrame& frame, const CChildFrame& from, const opcTagInfo* selected);

}  // namespace nlt
