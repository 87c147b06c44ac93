#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class QXWFDataProcessor;
class QXWFListCellModel;

// The sheet that carries out one workflow action over the instance screen. The instance screen
// pushes it with the action code as decimal text, its processor, its list item and a picture of
// itself for the background.
class QXWFActionViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXWFActionViewController"; }

    const std::string& actionType() const { return m_actionType; }
    void setActionType(std::string value) { m_actionType = std::move(value); }
    const std::shared_ptr<QXWFDataProcessor>& dataProcessor() const { return m_dataProcessor; }
    void setDataProcessor(std::shared_ptr<QXWFDataProcessor> value) { m_dataProcessor = std::move(value); }
    const std::shared_ptr<QXWFListCellModel>& listModel() const { return m_listModel; }
    void setListModel(std::shared_ptr<QXWFListCellModel> value) { m_listModel = std::move(value); }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(qx::Image value) { m_backgroundImage = std::move(value); }

private:
    std::string m_actionType;
    std::shared_ptr<QXWFDataProcessor> m_dataProcessor;
    std::shared_ptr<QXWFListCellModel> m_listModel;
    qx::Image m_backgroundImage;
};
