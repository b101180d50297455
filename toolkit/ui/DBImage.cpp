#include "toolkit/ui/DBImage.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>

#include "toolkit/core/Exception.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"
#include "toolkit/ui/PictureBytes.h"

namespace {

constexpr int kFocusFrameWidth = 2;

// The folder the last picture was loaded from or saved to, proposed the next time.
QString& LastFolder() {
  static QString folder = QDir::homePath();
  return folder;
}

// The one local file a drag or the clipboard carries, or an empty string.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

DBImage::DBImage(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setAcceptDrops(true);

  const auto action = [this](const QString& text, const QList<QKeySequence>& keys, auto run) {
    auto* made = new QAction(text, this);
    made->setShortcuts(keys);
    made->setShortcutContext(Qt::WidgetShortcut);  // only while this control has the focus
    connect(made, &QAction::triggered, this, [this, run] { RunGuarded([&] { (this->*run)(); }); });
    addAction(made);
    return made;
  };
  load_ = action(QStringLiteral("&Cargar imagen…"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                 &DBImage::LoadFromFileDialog);
  saveAs_ = action(QStringLiteral("&Guardar imagen como…"),
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &DBImage::SaveToFileDialog);
  copy_ = action(QStringLiteral("C&opiar"), QKeySequence::keyBindings(QKeySequence::Copy),
                 &DBImage::CopyToClipboard);
  paste_ = action(QStringLiteral("&Pegar"), QKeySequence::keyBindings(QKeySequence::Paste),
                  &DBImage::PasteFromClipboard);
  remove_ = action(QStringLiteral("&Quitar imagen"),
                   QKeySequence::keyBindings(QKeySequence::Delete), &DBImage::RemovePicture);

  menu_ = new QMenu(this);
  menu_->addActions({load_, saveAs_});
  menu_->addSeparator();
  menu_->addActions({copy_, paste_});
  menu_->addSeparator();
  menu_->addAction(remove_);
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    // What the entries offer depends on what the blob holds: read now if no paint did yet.
    if (!loaded_) {
      try {
        LoadPicture();
      } catch (...) {
        picture_ = QImage();
      }
    }
    UpdateActions();
    // Asking the clipboard may wait for another program: only when the menu is opened.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    paste_->setEnabled(paste_->isEnabled() && data &&
                       (data->hasImage() || !data->formats().filter("image/").isEmpty() ||
                        !DroppedFile(data).isEmpty()));
  });

  link_.onActiveChange = [this] { Invalidate(); };
  link_.onStateChange = [this] { UpdateActions(); };
  link_.onDataChange = [this] { Invalidate(); };
  UpdateActions();
}

DBImage::~DBImage() = default;

QList<QAction*> DBImage::PictureActions() const {
  return {load_, saveAs_, copy_, paste_, remove_};
}

void DBImage::Invalidate() {
  loaded_ = false;
  storedEmpty_ = false;
  picture_ = QImage();
  UpdateActions();
  update();  // a hidden control gets no paint, and so reads nothing
}

void DBImage::LoadPicture() {
  loaded_ = true;
  picture_ = QImage();
  Field* field = link_.GetField();
  if (!field) return;
  ++blobReads_;
  const QVariant value = field->Value();
  storedEmpty_ = !value.isValid() || value.toByteArray().isEmpty();
  if (storedEmpty_) return;
  // Anything Qt cannot decode leaves the control empty: not being a picture is no error here.
  picture_ = DecodePicture(value.toByteArray());
}

QByteArray DBImage::StoredBytes() const {
  Field* field = link_.GetField();
  return field ? field->Value().toByteArray() : QByteArray();
}

bool DBImage::CanChange() const {
  return link_.GetField() && (link_.Editing() || GetDataSource()->AutoEdit());
}

void DBImage::UpdateActions() {
  Field* field = link_.GetField();
  // The null flag, and what the last read found: the states never read the blob themselves.
  const bool holds = field && !field->IsNull();
  const bool holdsBytes = holds && !(loaded_ && storedEmpty_);
  const bool holdsPicture = holdsBytes && !(loaded_ && picture_.isNull());
  const bool changeable = CanChange();
  load_->setEnabled(changeable);
  saveAs_->setEnabled(holdsBytes);
  copy_->setEnabled(holdsPicture);
  paste_->setEnabled(changeable);
  remove_->setEnabled(changeable && holds);
}

void DBImage::Store(const QByteArray& bytes) {
  if (!link_.Edit()) return;
  Field* field = link_.GetField();
  if (!field) return;
  field->SetValue(bytes.isNull() ? QVariant() : QVariant(bytes));
  Invalidate();
}

void DBImage::LoadFromFileDialog() {
  if (!CanChange()) return;
  OpenFileRequest request;
  request.caption = QStringLiteral("Cargar imagen");
  request.filterDescription = QStringLiteral("Imágenes");
  request.filterPattern = PictureFilePatterns();
  request.initialDirectory = LastFolder();
  request.parent = this;
  const std::optional<QString> path = CurrentDialogs().OpenFile(request);
  if (!path) return;
  LastFolder() = QFileInfo(*path).absolutePath();
  // Read and checked before the edit starts: a refused file leaves the record as it was.
  Store(ReadPictureFile(*path));
}

void DBImage::SaveToFileDialog() {
  const QByteArray bytes = StoredBytes();
  if (bytes.isEmpty()) return;
  const QString extension = PictureExtension(bytes);
  SaveFileRequest request;
  request.caption = QStringLiteral("Guardar imagen como");
  request.proposedFileName = QStringLiteral("imagen.") + extension;
  request.filterDescription = QStringLiteral("Imagen %1").arg(extension.toUpper());
  request.filterPattern = QStringLiteral("*.") + extension;
  request.defaultSuffix = extension;
  request.initialDirectory = LastFolder();
  request.parent = this;
  const std::optional<QString> path = CurrentDialogs().SaveFile(request);
  if (!path) return;
  LastFolder() = QFileInfo(*path).absolutePath();
  QSaveFile file(*path);  // a failed write leaves an existing file as it was
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("No se puede guardar la imagen en «%1»: %2")
                        .arg(QFileInfo(*path).fileName(), file.errorString()));
}

void DBImage::CopyToClipboard() {
  const QByteArray bytes = StoredBytes();
  if (PictureFormat(bytes).isEmpty()) return;
  auto* data = new QMimeData;
  PutPictureInto(*data, bytes);
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard takes it over
}

void DBImage::PasteFromClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !CanChange()) return;
  // A picture file copied in a file manager pastes as that file's bytes.
  const QString file = DroppedFile(data);
  const QByteArray bytes = file.isEmpty() ? PictureFromMimeData(*data) : ReadPictureFile(file);
  if (!bytes.isEmpty()) Store(bytes);
}

void DBImage::RemovePicture() {
  Field* field = link_.GetField();
  if (field && !field->IsNull()) Store(QByteArray());
}

void DBImage::paintEvent(QPaintEvent* event) {
  RunGuarded([&] {
    if (!loaded_ && isVisible()) {
      // A blob that cannot be read paints as an empty control, without an error box in the
      // middle of painting; the next change of record tries again.
      try {
        LoadPicture();
      } catch (...) {
        picture_ = QImage();
      }
      UpdateActions();
    }
    QPainter painter(this);
    if (!picture_.isNull()) painter.drawImage(contentsRect(), picture_);
    if (hasFocus()) {
      // Drawn over the picture in the highlight colour: a dotted style rectangle is lost on a
      // busy picture.
      const int inset = kFocusFrameWidth / 2;
      QPen pen(palette().color(QPalette::Highlight), kFocusFrameWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.drawRect(contentsRect().adjusted(inset, inset, -inset, -inset));
    }
    painter.end();
    QFrame::paintEvent(event);
  });
}

void DBImage::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    emit keyPress(event);
    QFrame::keyPressEvent(event);
  });
}

void DBImage::focusInEvent(QFocusEvent* event) {
  RunGuarded([&] {
    QFrame::focusInEvent(event);
    update();
  });
}

void DBImage::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] {
    QFrame::focusOutEvent(event);
    update();
  });
}

void DBImage::contextMenuEvent(QContextMenuEvent* event) {
  RunGuarded([&] {
    setFocus(Qt::PopupFocusReason);
    menu_->popup(event->globalPos());
    event->accept();
  });
}

void DBImage::dragEnterEvent(QDragEnterEvent* event) {
  if (CanChange() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DBImage::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Loaded once the drop has ended: an error box must not open inside the drag protocol.
  QMetaObject::invokeMethod(
      this, [this, path] { RunGuarded([&] { Store(ReadPictureFile(path)); }); },
      Qt::QueuedConnection);
}
