#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

class QXFormFieldCellModel;
class QXImageView;
class QXSubFormCellModel;
namespace qx {
class Label;
}

// The card of one sub-form line: a round picture (the line's first picture, or a picture made from
// its first summary value) and one caption and value row per summary field that is not hidden,
// three rows beside the picture and the others under it. A tap on the card opens the line screen, a
// tap on a real picture the image browser.
//
// Users set the frame first, then the line and the list field; the labels are kept and reused on
// every binding, and the card holds the line and the field weakly. A stored line's pictures and files
// are asked for when a card first shows the line, and the card is laid out again when they come.
class QXSubFormContentView : public qx::View {
public:
    QXSubFormContentView();
    ~QXSubFormContentView() override;

    std::string className() const override { return "QXSubFormContentView"; }

    void setFrame(const qx::Rect&) override;

    std::shared_ptr<QXSubFormCellModel> subFormModel() const { return m_subFormModel.lock(); }
    void setSubFormModel(const std::shared_ptr<QXSubFormCellModel>&);
    std::shared_ptr<QXFormFieldCellModel> fatherFieldModel() const { return m_fatherFieldModel.lock(); }
    void setFatherFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_fatherFieldModel = field; }

    double captionWidth() const { return m_captionWidth; }
    double wholeWidth() const { return m_wholeWidth; }
    std::shared_ptr<QXImageView> imageView();
    const std::vector<std::shared_ptr<qx::Label>>& captionLabelsArray() const { return m_captionLabelsArray; }
    const std::vector<std::shared_ptr<qx::Label>>& valueLabelsArray() const { return m_valueLabelsArray; }

    void touchesEnded(const qx::TouchList&) override;
    void browseImages();

private:
    // Lays the card out for the line as it stands.
    void showLine(QXSubFormCellModel&);
    // Asks for the line's files when they have not come; the card is laid out again when they do.
    void askForFiles(const std::shared_ptr<QXSubFormCellModel>&);

    std::shared_ptr<QXImageView> m_imageView;
    std::vector<std::shared_ptr<qx::Label>> m_captionLabelsArray;
    std::vector<std::shared_ptr<qx::Label>> m_valueLabelsArray;
    double m_captionWidth { 0 };
    double m_wholeWidth { 0 };
    std::weak_ptr<QXFormFieldCellModel> m_fatherFieldModel;
    std::weak_ptr<QXSubFormCellModel> m_subFormModel;
    // The binding a text picture was asked for; an answer for an earlier binding is dropped.
    uint64_t m_binding { 0 };
    // The line whose files the card waits for.
    std::weak_ptr<QXSubFormCellModel> m_awaitedLine;
};
