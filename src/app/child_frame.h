// A document window, shown as a tab: the parameter grid of a document, or
// another view of the same document (the chart) with a caption of its own.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "document.h"

namespace nlt {

class nltGridView;

class CChildFrame : public QWidget {
    Q_OBJECT

public:
    // A grid window on the document.
    CChildFrame(std::shared_ptr<nltDocument> document, QWidget* parent = nullptr);
    // A window holding `view`, another view of the document; its title is the
    // document's title followed by `caption`.
    CChildFrame(std::shared_ptr<nltDocument> document, QWidget* view, QString caption, QWidget* parent = nullptr);
    ~CChildFrame() override;

    const std::shared_ptr<nltDocument>& Document() const { return document_; }
    // The grid; nullptr in a window of another view.
    nltGridView* View() const { return view_; }
    // Whatever the window shows (the grid or the other view).
    QWidget* Content() const { return content_; }
    // Follows the document's title in a window of another view; empty for a grid.
    QString Caption() const { return caption_; }

private:
    void Hold(QWidget* content);

    std::shared_ptr<nltDocument> document_;
    nltGridView* view_ = nullptr;
    QWidget* content_ = nullptr;
    QString caption_;
};

}  // namespace nlt
