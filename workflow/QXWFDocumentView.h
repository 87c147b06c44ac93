#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/ui/View.h"

#include <memory>

class QXWFDataInstanceModel;

// The view of a document data object. Documents are read on the server only, so the tab stays empty;
// the view only keeps which object it stands for.
class QXWFDocumentView : public qx::View, public QXViewLifecycle {
public:
    std::string className() const override { return "QXWFDocumentView"; }

    std::shared_ptr<QXWFDataInstanceModel> dataInstanceModel() const { return m_dataInstanceModel.lock(); }
    void setDataInstanceModel(const std::shared_ptr<QXWFDataInstanceModel>& model) { m_dataInstanceModel = model; }

private:
    std::weak_ptr<QXWFDataInstanceModel> m_dataInstanceModel;
};
