#include "analysis/analysis_model.h"

namespace kestrin {

TagColours tag_colours(RowTag tag)
{
    switch (tag) {
    case RowTag::matched:
        return {QColor(0x00, 0x75, 0x00), QColor(Qt::white)};
    case RowTag::downgrade:
        return {QColor(0x00, 0x4C, 0xA3), QColor(Qt::white)};
    case RowTag::skipped:
        return {QColor(), QColor(0x80, 0x80, 0x80)};
    case RowTag::none:
        break;
    }
    return {};
}

AnalysisModel::AnalysisModel(const std::vector<AnalysisRow>& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows)
{
}

void AnalysisModel::show_rows(std::vector<std::size_t> indices)
{
    beginResetModel();
    shown_ = std::move(indices);
    endResetModel();
}

const AnalysisRow& AnalysisModel::row_at(int row) const
{
    return rows_[shown_[std::size_t(row)]];
}

int AnalysisModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int AnalysisModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ANALYSIS_COLUMNS.size());
}

QVariant AnalysisModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AnalysisRow& row = row_at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return row.clip_name;
        case 1:
            return row.edl_version;
        case 2:
            return row.bin_version;
        default:
            return {};
        }
    case Qt::BackgroundRole: {
        const QColor colour = tag_colours(row.tag).background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = tag_colours(row.tag).text;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant AnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(ANALYSIS_COLUMNS[std::size_t(section)].heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags AnalysisModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace kestrin
