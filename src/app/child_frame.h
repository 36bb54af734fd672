// A document window: the parameter grid of one document, shown as a tab.
#pragma once

#include <QWidget>
#include <memory>

#include "document.h"

namespace nlt {

class nltGridView;

class CChildFrame : public QWidget {
    Q_OBJECT

public:
    CChildFrame(std::shared_ptr<nltDocument> document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    const std::shared_ptr<nltDocument>& Document() const { return document_; }
    nltGridView* View() const { return view_; }

private:
    std::shared_ptr<nltDocument> document_;
    nltGridView* view_;
};

}  // namespace nlt
