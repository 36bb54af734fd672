#include "child_frame.h"

#include <QVBoxLayout>

#include "grid_view.h"

namespace nlt {

CChildFrame::CChildFrame(std::shared_ptr<nltDocument> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), view_(new nltGridView(&document_->Doc(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    connect(view_->GridModel(), &nltGridModel::valueHandedOver, document_.get(),
            [doc = document_.get()] { doc->SetModified(true); });
}

// The grid goes before the document it shows.
CChildFrame::~CChildFrame() { delete view_; }

}  // namespace nlt
