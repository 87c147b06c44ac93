#pragma once

#include "platform/base/Value.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class ImageView;
class Label;
}
class QXImageView;
class QXLabel;
class QXReportCellContentView;
class QXReportLineModel;

// Hears the taps on a report row's content. Each operation is sent only when the delegate says it
// answers it.
class QXreportCellContentViewDelegate {
public:
    virtual ~QXreportCellContentViewDelegate() = default;
    virtual bool respondsToDidSelectedLine() const { return true; }
    virtual bool respondsToClickedHeadImage() const { return true; }
    virtual bool respondsToTouchUpInside() const { return true; }
    // A tap on the value of a linked field: the field's index in the row's fields.
    virtual void contentViewDidSelectedLineAtIndex(QXReportCellContentView&, int64_t) { }
    // A tap on the row picture while the row has a first picture.
    virtual void contentViewClickedHeadImage(QXReportCellContentView&) { }
    // A touch that ends anywhere else on the content.
    virtual void contentViewTouchUpInside(QXReportCellContentView&) { }
};

// One report row drawn as a card: a round picture at the top left and one line per shown field,
// its header on the left and its value on the right, with a mark at the right edge of linked values
// and the counts of picture and file fields. Labels and marks are made once per field index and
// field key and reused for every later row, so a reused row changes only texts, looks and frames.
class QXReportCellContentView : public qx::View {
public:
    static std::shared_ptr<QXReportCellContentView> create();
    QXReportCellContentView();
    ~QXReportCellContentView() override;

    std::string className() const override { return "QXReportCellContentView"; }

    void setFrame(const qx::Rect&) override;
    void refreshUIWithModel(const std::shared_ptr<QXReportLineModel>&);

    std::shared_ptr<QXreportCellContentViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXreportCellContentViewDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::vector<std::shared_ptr<qx::Label>>& headerLabels() const { return m_headerLabels; }
    const std::vector<std::shared_ptr<QXLabel>>& valueLabels() const { return m_valueLabels; }
    const std::map<std::string, std::shared_ptr<qx::ImageView>>& dataLinkMarks() const { return m_dataLinkMarks; }
    std::shared_ptr<QXImageView> imageView();
    double captionWidth() const { return m_captionWidth; }
    double wholeWidth() const { return m_wholeWidth; }
    // The markup the value label of a field was given at the last refresh.
    const std::string& valueMarkupAtIndex(size_t index) const { return m_valueMarkup.at(index); }

    // The markup of a field's value: its prefix, value and suffix, each server text escaped and an
    // absent part left out, underlined when the field asks for it.
    static std::string valueMarkup(const qx::Value& dataFormat, const qx::Value& value, bool underline);

    void clickedImage();
    void clickedLabel(QXLabel&);
    void touchesEnded(const qx::TouchList&) override;

private:
    void makeLabels(size_t count);

    std::weak_ptr<QXreportCellContentViewDelegate> m_delegate;
    std::vector<std::shared_ptr<qx::Label>> m_headerLabels;
    std::vector<std::shared_ptr<QXLabel>> m_valueLabels;
    std::vector<std::string> m_valueMarkup;
    std::map<std::string, std::shared_ptr<qx::ImageView>> m_dataLinkMarks;
    std::shared_ptr<QXImageView> m_imageView;
    bool m_imageViewTargeted { false };
    double m_captionWidth { 0 };
    double m_wholeWidth { 0 };
    // Each refresh takes the next number; a generated picture that arrives after a later refresh
    // belongs to another row and is dropped.
    uint64_t m_refreshGeneration { 0 };
};
