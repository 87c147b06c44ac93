#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}
class QXArticleListCellModel;

// One article of the list: its number in a green circle, the title (dark until read), the
// description in the row markup, and the mark of its kind at the top right.
class QXArticleListTableViewCell : public qx::TableViewCell {
public:
    QXArticleListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXArticleListTableViewCell() override;

    std::string className() const override { return "QXArticleListTableViewCell"; }

    // The row number counts from 1 in the list on show.
    void refreshWithListCellModel(const std::shared_ptr<QXArticleListCellModel>&, long atIndex);

    std::shared_ptr<QXArticleListCellModel> listCellModel() const { return m_model.lock(); }
    std::shared_ptr<qx::Label> indexLabel() const { return m_indexLabel; }
    std::shared_ptr<qx::Label> articleTitleLabel() const { return m_titleLabel; }
    std::shared_ptr<qx::Label> detailsLabel() const { return m_detailsLabel; }
    std::shared_ptr<qx::ImageView> typeMarkView() const { return m_typeMarkView; }

private:
    void buildRow();

    std::weak_ptr<QXArticleListCellModel> m_model;
    std::shared_ptr<qx::Label> m_indexLabel;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_detailsLabel;
    std::shared_ptr<qx::ImageView> m_typeMarkView;
};
