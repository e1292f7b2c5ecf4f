/*
 * Shows a result table in a QTableView backed by TResultGridModel, together with a frozen-column
 * view laid over its left side, a grouped view over TGroupedGridModel that takes the grid's place
 * while grouping, a find bar, a group panel and a footer of per-column texts. SetTable starts each
 * result afresh. ApplyLook then sets widths, titles, fonts, colours, footer kinds and frozen
 * columns, and Reset returns all of them to application defaults. The overlay and footer follow
 * the main view's geometry, so resizes, scrolling and section changes recompute them through
 * UpdateFrozen and UpdateFooter.
 */
#include "workbench/ui/ResultGrid.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "workbench/core/GroupedGridModel.h"
#include "workbench/ui/FooterBar.h"
#include "workbench/ui/GridFindBar.h"
#include "workbench/ui/GroupLineDelegate.h"
#include "workbench/ui/GroupPanel.h"
#include "workbench/ui/HeaderDragSource.h"

namespace {

// The number of rows sampled when fitting column widths and group captions, so a wide result never
// costs a pass over every row.
constexpr int kSampleRows = 50;

// An empty family, or a points value of 0 or less, keeps the base font's setting; bold and italic
// always come from the look.
QFont Apply(QFont font, const TFontLook& look) {
  if (!look.family.isEmpty()) font.setFamily(look.family);
  if (look.points > 0) font.setPointSize(look.points);
  font.setBold(look.bold);
  font.setItalic(look.italic);
  return font;
}

// Role None builds the colour from its RGB values, and the other roles read from the given
// palette; Button, and any role the switch does not match, ends at the palette's Button colour.
QColor Colour(const TLookColour& colour, const QPalette& palette) {
  using R = TLookColour::Role;
  switch (colour.role) {
    case R::None:
      return QColor(colour.red, colour.green, colour.blue);
    case R::Window:
      return palette.color(QPalette::Base);
    case R::WindowText:
      return palette.color(QPalette::Text);
    case R::Highlight:
      return palette.color(QPalette::Highlight);
    case R::HighlightedText:
      return palette.color(QPalette::HighlightedText);
    case R::ButtonText:
      return palette.color(QPalette::ButtonText);
    case R::ToolTip:
      return palette.color(QPalette::ToolTipBase);
    case R::Button:
      break;
  }
  return palette.color(QPalette::Button);
}

}  // namespace

TResultGrid::TResultGrid(QWidget* parent) : QWidget(parent) {
  view_ = new QTableView(this);
  view_->setObjectName("grid");
  model_ = new TResultGridModel(this);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->horizontalHeader()->setSectionsMovable(true);
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) |
                                                 Qt::Alignment(Qt::TextWordWrap));
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(22);

  // The frozen columns: a second view over the same model and selection.
  frozen_ = new QTableView(view_);
  // Because it is parented to view_, the overlay is placed in view_'s coordinates; it takes no
  // focus, so keyboard work stays in view_.
  frozen_->setObjectName("frozenGrid");
  frozen_->setModel(model_);
  frozen_->setSelectionModel(view_->selectionModel());
  frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->verticalHeader()->hide();
  frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setStyleSheet("QTableView { border: none; }");
  frozen_->hide();
  // The vertical scroll bars follow each other both ways; setValue emits valueChanged only when
  // the value changes, so the echo stops after one step.
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
          &QScrollBar::setValue);
  // A resized frozen column gets the same width in the overlay, and the overlay's total width is
  // then recomputed.
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) {
            if (logical < frozenColumns_) frozen_->setColumnWidth(logical, size);
            UpdateFrozen();
          });

  footer_ = new TFooterBar(view_->horizontalHeader(), this);
  // The footer repaints on horizontal scrolling so it can redraw against the scrolled header.
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_,
          qOverload<>(&QWidget::update));
  // Resizes of the row indicator and the viewport reach eventFilter, which re-places the overlay
  // and the footer's offset.
  view_->verticalHeader()->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  connect(model_, &TResultGridModel::SummariesReady, this, &TResultGrid::UpdateFooter);
  // A title click sorts by that column; with Ctrl held, it adds or flips a key instead of
  // replacing the sort.
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    SortByColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
  });

  // The grouped view: the same columns over the grouped model, shown while grouping.
  grouped_ = new TGroupedGridModel(model_, this);
  groupedView_ = new QTableView(this);
  groupedView_->setObjectName("groupedGrid");
  groupedView_->setModel(grouped_);
  groupedView_->setItemDelegate(new TGroupLineDelegate(groupedView_));
  groupedView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groupedView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  groupedView_->setWordWrap(false);
  groupedView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  groupedView_->horizontalHeader()->setSectionsMovable(true);
  groupedView_->horizontalHeader()->setDefaultAlignment(
      view_->horizontalHeader()->defaultAlignment());
  groupedView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  groupedView_->verticalHeader()->hide();
  groupedView_->hide();
  groupPanel_ = new TGroupPanel(grouped_, this);
  new THeaderDragSource(view_->horizontalHeader());
  new THeaderDragSource(groupedView_->horizontalHeader());
  // The grouped view replaces the grid once a grouping is ready, and gives way again when the last
  // group column is removed.
  connect(grouped_, &TGroupedGridModel::GroupingReady, this, [this] { ShowGrouped(true); });
  connect(grouped_, &TGroupedGridModel::GroupColumnsChanged, this, [this] {
    if (grouped_->GroupColumns().empty()) ShowGrouped(false);
  });
  connect(groupedView_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    SortByColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
  });
  // Widths the user sets in the grouped view are copied to the main grid; fittingCaption_ keeps
  // ShowGrouped's caption widening out of this.
  connect(groupedView_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) {
            if (!fittingCaption_) view_->setColumnWidth(logical, size);
          });
  connect(groupedView_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_,
          qOverload<>(&QWidget::update));

  // The standard find shortcut opens the find bar, but only while focus is inside this widget.
  auto* find = new QAction(view_);
  find->setShortcut(QKeySequence::Find);
  find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(find);
  connect(find, &QAction::triggered, this, [this] { findBar_->Open(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  findBar_ = new TGridFindBar(view_, model_, this);
  // Top to bottom come the find bar, the group panel, the two views sharing the stretch with only
  // one of them shown, and the footer.
  layout->addWidget(findBar_);
  layout->addWidget(groupPanel_);
  layout->addWidget(view_, 1);
  layout->addWidget(groupedView_, 1);
  layout->addWidget(footer_);
}

void TResultGrid::SetTable(std::shared_ptr<const scr::ResultTable> table) {
  model_->SetTable(std::move(table));
  // A new result comes in the service's order: no arrow of the previous sort stays.
  for (QHeaderView* header : {view_->horizontalHeader(), groupedView_->horizontalHeader()}) {
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
  }
  // A new table drops the previous look: all footer kinds 0, empty tips, every column shown and
  // nothing frozen, until ApplyLook runs again.
  footerKinds_.assign(static_cast<size_t>(model_->columnCount()), 0);
  tips_ = QStringList();
  for (int c = 0; c < model_->columnCount(); ++c) {
    tips_ << QString();
    view_->setColumnHidden(c, false);
  }
  frozenColumns_ = 0;
  // Widths are fitted over all columns with the 300 cap, since no column is hidden yet.
  FitSampleWidths(true);
  UpdateFooter();
  UpdateFrozen();
}

void TResultGrid::FitSampleWidths(bool allColumns) {
  // Widths from the titles and a sample of rows, never a pass over all rows.
  const QFontMetrics metrics(view_->font());
  const int sample = std::min(model_->rowCount(), kSampleRows);
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (!allColumns && view_->isColumnHidden(c)) continue;
    int width = metrics.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < sample; ++r)
      width =
          std::max(width, metrics.horizontalAdvance(model_->data(model_->index(r, c)).toString()));
    // 16 pixels of padding are added, and the width is clamped to at least 40 and at most 300 for
    // a new table or 2000 for autofit: a 500-pixel longest sample gives 300 in the first case and
    // 516 in the second, and a 10-pixel title alone gives 40.
    view_->setColumnWidth(c, std::clamp(width + 16, 40, allColumns ? 300 : 2000));
  }
}

void TResultGrid::ApplyLook(const TGridLook& look, bool fromExtendedOptions) {
  // Looks beyond the table's columns are ignored, because SetTable sized footerKinds_ to the
  // column count; unset columns stay as they are, and a width of 0 keeps the current width.
  for (size_t c = 0; c < look.columns.size() && c < footerKinds_.size(); ++c) {
    const TColumnLook& column = look.columns[c];
    if (!column.set) continue;
    const int logical = static_cast<int>(c);
    if (column.width > 0) view_->setColumnWidth(logical, column.width);
    view_->setColumnHidden(logical, !column.visible);
    model_->SetTitle(logical, column.title);
    footerKinds_[c] = column.footerKind;
    tips_[logical] = column.tip;
  }
  // Fonts, heights, colours, frozen columns and autofit come only from a grid look that is not
  // from extended options, whereas footer colour and row numbers come from any grid look.
  if (look.grid && !fromExtendedOptions) {
    const QFont base = QApplication::font();
    view_->setFont(Apply(base, look.dataFont));
    frozen_->setFont(view_->font());
    view_->horizontalHeader()->setFont(Apply(base, look.titleFont));
    if (look.rowHeight > 0) view_->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    if (look.titleHeight > 0) view_->horizontalHeader()->setFixedHeight(look.titleHeight);
    // Colours are resolved against the application palette, not the view's current one.
    const QPalette system = QApplication::palette();
    QPalette palette = view_->palette();
    if (look.background) palette.setColor(QPalette::Base, Colour(*look.background, system));
    if (look.dataFont.colour)
      palette.setColor(QPalette::Text, Colour(*look.dataFont.colour, system));
    view_->setPalette(palette);
    frozen_->setPalette(palette);
    if (look.titleFont.colour) {
      QPalette header = view_->horizontalHeader()->palette();
      header.setColor(QPalette::ButtonText, Colour(*look.titleFont.colour, system));
      view_->horizontalHeader()->setPalette(header);
    }
    // The frozen count is capped at the column count, so 5 frozen columns of 3 freezes 3.
    frozenColumns_ = std::min(look.frozenColumns, model_->columnCount());
    if (look.autofit) FitSampleWidths(false);
  }
  if (look.grid) {
    if (look.footer) footer_->SetColour(Colour(*look.footer, QApplication::palette()));
    model_->SetShowRowNumbers(look.showRecordNumbers);
  }
  // A visible grouped view copies the new fonts, widths and colours again.
  if (groupedView_->isVisible()) ShowGrouped(true);
  UpdateFooter();
  UpdateFrozen();
}

int TResultGrid::FooterKind(int column) const {
  return column >= 0 && static_cast<size_t>(column) < footerKinds_.size()
             ? footerKinds_[static_cast<size_t>(column)]
             : 0;
}

void TResultGrid::Reset() {
  // Sort keys and row numbers are cleared before SetTable resets the columns; fonts, palettes, the
  // row height of 22 and the footer colour then go back to their defaults.
  model_->SortBy({});
  model_->SetShowRowNumbers(false);
  SetTable(nullptr);
  view_->setFont(QApplication::font());
  frozen_->setFont(QApplication::font());
  view_->horizontalHeader()->setFont(QApplication::font());
  view_->setPalette(QApplication::palette());
  frozen_->setPalette(QApplication::palette());
  view_->horizontalHeader()->setPalette(QApplication::palette());
  view_->verticalHeader()->setDefaultSectionSize(22);
  // Clearing both limits undoes a fixed title height set by ApplyLook.
  view_->horizontalHeader()->setMinimumHeight(0);
  view_->horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);
  footer_->SetColour(QApplication::palette().color(QPalette::Button));
  UpdateFrozen();
}

void TResultGrid::UpdateFooter() {
  const auto& summaries = model_->Summaries();
  QStringList texts;
  const size_t rows = model_->Table() ? model_->Table()->RowCount() : 0;
  for (size_t c = 0; c < footerKinds_.size(); ++c) {
    const TColumnSummary summary = c < summaries.size() ? summaries[c] : TColumnSummary{};
    // Until the figures are in, only texts that need none are shown.
    const int kind =
        c < summaries.size() || footerKinds_[c] == 4 || footerKinds_[c] == 1 ? footerKinds_[c] : 0;
    texts << FooterText(kind, summary, rows, tips_.value(static_cast<int>(c)));
  }
  footer_->SetTexts(texts);
  // The footer is shifted by the row indicator's width only while the main view is shown with its
  // row indicator visible; the grouped view hides its row indicator.
  const bool rowIndicator = !groupedView_->isVisible() && view_->verticalHeader()->isVisible();
  footer_->SetOffset(rowIndicator ? view_->verticalHeader()->width() : 0);
}

void TResultGrid::SortByColumn(int column, bool addKey) {
  // Without addKey the sort starts from no keys, and with it from the current ones, where a column
  // already among them has its direction flipped.
  std::vector<TSortKey> keys = addKey ? model_->SortKeys() : std::vector<TSortKey>{};
  auto it = std::find_if(keys.begin(), keys.end(),
                         [column](const TSortKey& k) { return k.column == column; });
  if (it != keys.end()) {
    it->descending = !it->descending;
  } else {
    const auto& current = model_->SortKeys();
    // A plain click on the column that is already the only key flips it: with ascending on column
    // 2, a click on 2 gives descending and another click ascending again, while any other column
    // starts ascending.
    const bool again = !addKey && current.size() == 1 && current[0].column == column;
    keys.push_back({column, again && !current[0].descending});
  }
  for (QHeaderView* header : {view_->horizontalHeader(), groupedView_->horizontalHeader()}) {
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column,
                             keys.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  model_->SortBy(std::move(keys));
}

void TResultGrid::ShowGrouped(bool grouped) {
  if (grouped) {
    // The grouped view takes the grid's columns as they are: order, widths, hiding,
    // fonts and colours; the group caption goes into the first column shown.
    QHeaderView* from = view_->horizontalHeader();
    QHeaderView* to = groupedView_->horizontalHeader();
    int caption = -1;
    // Sections are moved so that each visual position of the grouped header holds the same logical
    // column as in the grid; the caption goes to the first column shown in visual order, or to
    // column 0 if all are hidden.
    for (int visual = 0; visual < from->count(); ++visual) {
      const int logical = from->logicalIndex(visual);
      to->moveSection(to->visualIndex(logical), visual);
      groupedView_->setColumnHidden(logical, from->isSectionHidden(logical));
      groupedView_->setColumnWidth(logical, from->sectionSize(logical));
      if (caption < 0 && !from->isSectionHidden(logical)) caption = logical;
    }
    caption = std::max(caption, 0);
    grouped_->SetCaptionColumn(caption);
    // Room for the captions of the first groups (a sample, as the widths are made).
    QFont bold = view_->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The caption width starts at the copied width and grows to the widest bold caption text of
    // the group lines among the first 50 lines, plus 16.
    int width = groupedView_->columnWidth(caption);
    for (int line = 0; line < std::min(grouped_->rowCount(), kSampleRows); ++line)
      if (grouped_->GroupAt(line))
        width = std::max(
            width,
            metrics.horizontalAdvance(grouped_->index(line, caption).data().toString()) + 16);
    // The wider caption column is the grouped view's own, not the grid's.
    fittingCaption_ = true;
    groupedView_->setColumnWidth(caption, width);
    fittingCaption_ = false;
    grouped_->SetFooterKinds(footerKinds_);
    groupedView_->setFont(view_->font());
    groupedView_->setPalette(view_->palette());
    to->setFont(from->font());
    to->setPalette(from->palette());
    groupedView_->verticalHeader()->setDefaultSectionSize(
        view_->verticalHeader()->defaultSectionSize());
  }
  // Looks are copied on every call, but the switch itself and the footer's move to the shown
  // header happen only when visibility changes.
  if (grouped == groupedView_->isVisible()) return;
  groupedView_->setVisible(grouped);
  view_->setVisible(!grouped);
  footer_->SetHeader(grouped ? groupedView_->horizontalHeader() : view_->horizontalHeader());
  UpdateFooter();
}

void TResultGrid::UpdateFrozen() {
  // With no frozen columns, the overlay is hidden and nothing else is computed.
  if (frozenColumns_ <= 0) {
    frozen_->hide();
    return;
  }
  // Only frozen columns that are shown in the grid count: freezing 2 columns, with column 0 at 80
  // pixels and column 1 hidden, gives an overlay 80 pixels wide.
  int width = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const bool frozen = c < frozenColumns_;
    frozen_->setColumnHidden(c, !frozen || view_->isColumnHidden(c));
    if (frozen && !view_->isColumnHidden(c)) {
      frozen_->setColumnWidth(c, view_->columnWidth(c));
      width += view_->columnWidth(c);
    }
  }
  // Row and title heights are copied so the overlay's rows line up with the grid's.
  frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
  frozen_->horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
  // Exactly over the first columns of the viewport, whose place follows the row
  // indicator's width (known only once the view has laid itself out).
  const QRect viewport = view_->viewport()->geometry();
  const QRect titles = view_->horizontalHeader()->geometry();
  // The width is capped at the viewport's, so the overlay never runs past the grid's right edge.
  frozen_->setGeometry(viewport.x(), titles.y(), std::min(width, viewport.width()),
                       viewport.bottom() - titles.y() + 1);
  frozen_->show();
  // raise keeps the overlay above view_'s viewport, which is also a child of view_.
  frozen_->raise();
}

void TResultGrid::resizeEvent(QResizeEvent* event) {
  // A resize of this widget can move the viewport, so the overlay is placed again.
  QWidget::resizeEvent(event);
  UpdateFrozen();
}

bool TResultGrid::eventFilter(QObject* watched, QEvent* event) {
  // A change in the row indicator's width moves the columns, so the footer offset and the overlay
  // follow, while a viewport resize affects only the overlay; every event still passes on to the
  // base filter.
  if (watched == view_->verticalHeader() && event->type() == QEvent::Resize) {
    UpdateFooter();
    UpdateFrozen();
  }
  if (watched == view_->viewport() && event->type() == QEvent::Resize) UpdateFrozen();
  return QWidget::eventFilter(watched, event);
}
