#include "child_frame.h"

#include <QVBoxLayout>

#include "grid_view.h"
#include "device/polling_command.h"

namespace nlt {

CChildFrame::CChildFrame(std::shared_ptr<nltDocument> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
    view_ = new nltGridView(&document_->Doc(), this);
    Hold(view_);
    connect(view_->GridModel(), &nltGridModel::valueHandedOver, document_.get(),
            [doc = document_.get()] { doc->SetModified(true); });
    // An edit made while nothing polls is written at once by a job of its own.
    view_->GridModel()->SetWriteCarrier(MakeWriteCarrier(*document_, this));
    // An edit, an undo or a redo: new records rebuild the rows, new values show now.
    connect(document_.get(), &nltDocument::tagsChanged, view_, [view = view_](bool valuesOnly) {
        if (valuesOnly) view->GridModel()->RefreshValues();
        else view->FillGrid();
    });
}

CChildFrame::CChildFrame(std::shared_ptr<nltDocument> document, QWidget* view, QString caption, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), caption_(std::move(caption)) {
    view->setParent(this);
    Hold(view);
}

void CChildFrame::Hold(QWidget* content) {
    content_ = content;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setFocusProxy(content_);
}

// The view goes before the document it shows.
CChildFrame::~CChildFrame() { delete content_; }

}  // namespace nlt
