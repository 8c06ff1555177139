#include "ui/iptools/IPToolsFavoritesViewController.h"

#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/env/ZQIconInterface.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "platform/store/UndoManager.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Tree = IPToolsFavoritesTreeController;

// Rows: the roots as headings (40 high), groups and favourites with an image, their name and a
// second line (36 high); a lock on favourites that allow SSH. Texts are drawn as plain text.
class FavoritesRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int type = index.data(Tree::FavoritesTypeRole).toInt();
        return { option.rect.width(), type == ZQFavoriteContainer::RootType ? 40 : 36 };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int type = index.data(Tree::FavoritesTypeRole).toInt();
        painter->save();
        if (type == ZQFavoriteContainer::RootType) {
            QFont bold = opt.font;
            bold.setBold(true);
            bold.setCapitalization(QFont::AllUppercase);
            painter->setFont(bold);
            // The palette's quiet grey, kept readable: Fusion's is too pale on a light ground.
            painter->setPen(ui::apartFrom(ZQOutlineView::rowGround(opt),
                opt.palette.color(QPalette::Disabled, QPalette::Text), ui::kTextContrast));
            painter->drawText(opt.rect.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom,
                index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        // A selected row takes the lists' selection colours, with the keyboard in the outline
        // or not.
        const bool selected = opt.state & QStyle::State_Selected;
        const ui::SelectedRowColors selection
            = selected ? ZQOutlineView::selectedRowColors(opt) : ui::SelectedRowColors {};
        if (selected)
            painter->fillRect(opt.rect, selection.fill);
        const QRect r = opt.rect;
        const QIcon icon = type == ZQFavoriteContainer::GroupType
            ? ui::ImageStore::icon(QStringLiteral("genericFolder"))
            : ZQIconInterface::icnsImageForImageName(index.data(Tree::IconNameRole).toString());
        icon.paint(painter, QRect(r.left() + 2, r.top() + 2, 32, 32));
        // The dark greys of a light ground; on a dark one (a dark theme behind the clear
        // outline) they would not read.
        const QColor ground = ZQOutlineView::rowGround(opt);
        const QColor text
            = selected ? selection.text : ui::readableOn(ground, QColor::fromRgbF(0.1, 0.1, 0.1));
        const QColor detail
            = selected ? selection.detail : ui::readableOn(ground, QColor::fromRgbF(0.4, 0.4, 0.4));
        int right = r.right() - 4;
        if (index.data(Tree::SshEnabledRole).toBool()) {
            ui::ImageStore::paintTemplate(painter, QStringLiteral("NSLockLockedTemplate"),
                QRect(right - 14, r.top() + 11, 14, 14), text);
            right -= 18;
        }
        const QRect textRect(r.left() + 40, r.top() + 2, right - r.left() - 40, 17);
        painter->setPen(text);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            opt.fontMetrics.elidedText(
                index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
        QFont small = opt.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(detail);
        painter->drawText(textRect.translated(0, 16), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(Tree::DetailRole).toString());
        painter->restore();
    }

    // A name typed in the outline is the step "Rename" for Edit > Undo.
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const platform::store::NamedUndoStep step(
            static_cast<Tree *>(model)->managedObjectContext(),
            IPToolsFavoritesViewController::tr("Rename"));
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

IPToolsFavoritesViewController::IPToolsFavoritesViewController(QWidget *parent)
    : QWidget(parent)
    , m_treeController(std::make_unique<Tree>(GlobalData::sharedInstance()->managedObjectContext()))
    , m_outlineView(new ZQOutlineView)
    , m_addFavoriteMenu(new QMenu(this))
    , m_contextMenu(new QMenu(this))
    , m_addButton(new QToolButton)
{
    setObjectName(QStringLiteral("IPToolsFavoritesViewController"));
    m_outlineView->setObjectName(QStringLiteral("outlineView"));
    m_outlineView->header()->hide();
    m_outlineView->setItemDelegate(new FavoritesRowDelegate(m_outlineView));
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setDragDropMode(QAbstractItemView::DragDrop);
    m_outlineView->setDefaultDropAction(Qt::MoveAction);
    m_outlineView->setDropIndicatorShown(true);
    m_outlineView->setEditTriggers(
        QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_outlineView->setModel(m_treeController.get());
    m_outlineView->keyHandlers().goLeft = [this](QAbstractItemView *) { goLeftFromTableView(); };
    m_outlineView->keyHandlers().deleteSelection
        = [this](QAbstractItemView *) { removeSelectedFavorites(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outlineView);
    // The window's toolbar cannot be customised here, so the add items it allows would be out
    // of reach: the add menu opens from a button of the pane itself.
    m_addButton->setObjectName(QStringLiteral("addFavoriteMenuButton"));
    m_addButton->setIcon(ui::ImageStore::icon(QStringLiteral("NSAddTemplate")));
    m_addButton->setAutoRaise(true);
    m_addButton->setToolTip(tr("Adds a favorite or a group to the outline view."));
    connect(m_addButton, &QToolButton::clicked, this, [this] { showAddMenu(m_addButton); });
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(m_addButton);
    bar->addStretch();
    layout->addLayout(bar);

    QAction *addFavorite = m_addFavoriteMenu->addAction(tr("Add Favorite"));
    addFavorite->setObjectName(QStringLiteral("addNewFavorite"));
    connect(
        addFavorite, &QAction::triggered, this, &IPToolsFavoritesViewController::addNewFavorite);
    QAction *addGroup = m_addFavoriteMenu->addAction(tr("Add Group"));
    addGroup->setObjectName(QStringLiteral("addNewFavoriteGroup"));
    connect(
        addGroup, &QAction::triggered, this, &IPToolsFavoritesViewController::addNewFavoriteGroup);
    QAction *remove = m_contextMenu->addAction(tr("Remove"));
    remove->setObjectName(QStringLiteral("removeFavorite"));
    connect(remove, &QAction::triggered, this,
        &IPToolsFavoritesViewController::removeSelectedFavorites);

    connect(m_outlineView, &QTreeView::expanded, this,
        [this](const QModelIndex &index) { m_treeController->setExpanded(index, true); });
    connect(m_outlineView, &QTreeView::collapsed, this,
        [this](const QModelIndex &index) { m_treeController->setExpanded(index, false); });
    connect(m_treeController.get(), &QAbstractItemModel::modelAboutToBeReset, this,
        &IPToolsFavoritesViewController::modelAboutToReset);
    connect(m_treeController.get(), &QAbstractItemModel::modelReset, this,
        &IPToolsFavoritesViewController::modelWasReset);
    connect(m_treeController.get(), &Tree::copiedWithKeychainTrouble, this,
        &IPToolsFavoritesViewController::showCopiedWithKeychainTrouble);
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ZQFavoriteContainer *now = selectedContainer();
        if (now == m_lastSelected)
            return;
        m_lastSelected = now;
        emit selectionChanged(now);
    });
    // The scan database deleted (here or from another window) took the tree's records along:
    // an open pane follows the new store at once, so what the user does next goes there.
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::store::StoreStack::DidDeleteStoreNotification,
        [this](const platform::Notification &) {
            if (isVisible())
                followTheMainContext();
        },
        this);
    // Each finished scan is remembered as the last one once it is stored: an open pane's
    // "Last Scan" follows it, as it would on appearing.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::changed, this,
        [this](const QString &key) {
            if (key == GlobalData::lastNetworkScanKey() && isVisible())
                m_treeController->followLastScan();
        });
    // The hosts of the last scan change (one deleted, renamed, or back with Undo): the pane's
    // "Last Scan" is made from that scan again, never replayed by Undo. Queued: the rebuild
    // saves the context, which must not happen inside the save or the step that told of it.
    connect(
        m_treeController.get(), &IPToolsFavoritesTreeController::hostRowsChanged, this,
        [this] {
            if (isVisible())
                m_treeController->followLastScan();
        },
        Qt::QueuedConnection);
}

IPToolsFavoritesViewController::~IPToolsFavoritesViewController()
{
    m_outlineView->setModel(nullptr);
}

void IPToolsFavoritesViewController::modelAboutToReset()
{
    m_selectionBeforeReset = selectedContainer();
}

void IPToolsFavoritesViewController::modelWasReset()
{
    // A reset (a merge, a drop) keeps what the user had selected when it is still there.
    if (m_selectionBeforeReset)
        selectContainer(m_selectionBeforeReset);
    m_selectionBeforeReset.clear();
    ZQFavoriteContainer *now = selectedContainer();
    if (now != m_lastSelected) {
        m_lastSelected = now;
        emit selectionChanged(now);
    }
}

void IPToolsFavoritesViewController::showCopiedWithKeychainTrouble(const QStringList &troubles)
{
    // Said on the window the favourites were dropped on, once the copies are in place.
    QMessageBox *alert = ZQAlert::showSheetModalForWindow(window(),
        troubles.size() == 1 ? tr("The keychain failed the password of a copied favorite.")
                             : tr("The keychain failed the passwords of copied favorites."),
        troubles.join(QStringLiteral("\n\n")), QMessageBox::Warning, QString(), { tr("OK") }, {},
        {});
    alert->setObjectName(QStringLiteral("copiedWithKeychainTroubleAlert"));
}

void IPToolsFavoritesViewController::zqViewWillAppear(bool)
{
    followTheMainContext();
}

void IPToolsFavoritesViewController::followTheMainContext()
{
    // After the store was deleted and made again, the tree follows the new main context.
    platform::store::ManagedObjectContext *main
        = GlobalData::sharedInstance()->managedObjectContext();
    if (m_treeController->managedObjectContext() != main)
        m_treeController->setManagedObjectContext(main);
    m_treeController->prepareForAppearance();
}

void IPToolsFavoritesViewController::zqViewWillDisappear(bool)
{
    m_treeController->saveContext();
}

QWidget *IPToolsFavoritesViewController::zqInitialFirstResponder()
{
    return m_outlineView;
}

void IPToolsFavoritesViewController::goLeftFromTableView()
{
    platform::NotificationCenter::defaultCenter().post(
        ui::kNotificationMoveFirstResponderToLeft, this);
}

ZQFavoriteContainer *IPToolsFavoritesViewController::selectedContainer() const
{
    const QModelIndexList rows = m_outlineView->selectionModel()
        ? m_outlineView->selectionModel()->selectedRows()
        : QModelIndexList();
    return rows.isEmpty() ? nullptr : m_treeController->containerForIndex(rows.first());
}

bool IPToolsFavoritesViewController::isAFavoriteSelected() const
{
    return selectedContainer() != nullptr;
}

void IPToolsFavoritesViewController::selectContainer(ZQFavoriteContainer *container)
{
    const QModelIndex index = m_treeController->indexForContainer(container);
    if (!index.isValid()) {
        m_outlineView->selectionModel()->clearSelection();
        return;
    }
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_outlineView->expand(p);
    m_outlineView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void IPToolsFavoritesViewController::addNewFavorite()
{
    const platform::store::NamedUndoStep step(
        m_treeController->managedObjectContext(), tr("Add Favorite"));
    ZQFavoriteContainer *created = m_treeController->addNewFavorite(selectedContainer());
    if (!created)
        return;
    selectContainer(created);
    QPointer<ZQFavoriteContainer> guarded(created);
    QTimer::singleShot(200, this, [this, guarded] {
        if (guarded && m_delegate)
            m_delegate->favoritesViewControllerNewFavoriteCreated(this, guarded);
    });
}

void IPToolsFavoritesViewController::addNewFavoriteGroup()
{
    const platform::store::NamedUndoStep step(
        m_treeController->managedObjectContext(), tr("Add Group"));
    if (ZQFavoriteContainer *group = m_treeController->addNewFavoriteGroup(selectedContainer()))
        selectContainer(group);
}

void IPToolsFavoritesViewController::showAddMenu(QWidget *sender)
{
    if (!sender) {
        m_addFavoriteMenu->popup(QCursor::pos());
        return;
    }
    m_addFavoriteMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void IPToolsFavoritesViewController::removeSelectedFavorites()
{
    QList<ZQFavoriteContainer *> selected;
    for (const QModelIndex &index : m_outlineView->selectionModel()->selectedRows())
        selected << m_treeController->containerForIndex(index);
    const bool group = selected.size() == 1 && selected.first()
        && selected.first()->favoritesType() == ZQFavoriteContainer::GroupType;
    const platform::store::NamedUndoStep step(m_treeController->managedObjectContext(),
        group                     ? tr("Remove Group")
            : selected.size() > 1 ? tr("Remove Favorites")
                                  : tr("Remove Favorite"));
    m_treeController->removeFavorites(selected);
}

void IPToolsFavoritesViewController::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex at
        = m_outlineView->indexAt(m_outlineView->viewport()->mapFromGlobal(event->globalPos()));
    ZQFavoriteContainer *c = m_treeController->containerForIndex(at);
    if (!c || c->favoritesType() == ZQFavoriteContainer::RootType)
        return;
    if (!m_outlineView->selectionModel()->isRowSelected(at.row(), at.parent()))
        selectContainer(c);
    m_contextMenu->popup(event->globalPos());
}
