#include "attachments/QXAttachmentsListViewController.h"

#include "attachments/QXModalScreenBar.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

using namespace qx;

void QXAttachmentsListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
    addModalScreenBar(*this);
    double y = 74;
    double width = view()->bounds().width();
    for (auto& entry : m_dataSourceArray.isArray() ? m_dataSourceArray.items() : std::vector<Value> {}) {
        Value name = entry.isDictionary() ? entry.get("Name") : Value();
        if (name.isNoneOrNull() && entry.isDictionary())
            name = entry.get("name");
        auto label = std::make_shared<Label>(Rect(15, y, width - 30, 40));
        label->setFont(Font::systemFontOfSize(14));
        label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        label->setText(name.isNoneOrNull() ? std::string() : name.stringValue());
        view()->addSubview(label);
        y += 40;
    }
}
