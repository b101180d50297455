/*
 * Builds a fixed welcome page in its constructor; afterwards the code here changes only the grey
 * bar's width and the mouse cursor. A click on the banner opens the publisher's web page, and the
 * pointer's entering and leaving it switch an application-wide hand cursor. One flag remembers
 * whether that cursor is set, and leaving, hiding and destroying the page all take it back through
 * RestoreCursor.
 */
#include "modules/uLogo.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QUrl>

#include "framework/Modules.h"
#include "modules/RegistrationOrder.h"
#include "modules/logo_ClickablePicture.h"
#include "modules/logo_Pictures.h"
#include "toolkit/ui/ErrorDisplay.h"

const QString kPublisherWebAddress = QStringLiteral("https://www.quennar.es/");

namespace {

const QString kBrand = QStringLiteral("Quennar programación");
constexpr QSize kDesignSize(451, 304);
// Ends at x = 1113, which is 662 pixels past the right edge of the 451-pixel design width. The
// resize handler keeps this overhang, so the bar always runs out of the page on the right.
constexpr QRect kBarDesignGeometry(213, 216, 900, 13);

const char kNote[] =
    "Corvandel: ejemplo de aplicación de gestión.\n"
    "Desarrollado por Quennar programación.\n"
    "Diseño y programación: equipo de Quennar.\n"
    "Fecha: mayo de 2007.\n"
    "\n"
    "Este ejemplo muestra cómo organizar una aplicación\n"
    "en módulos que se registran solos y se muestran\n"
    "dentro de una única ventana principal, con una\n"
    "barra de acciones común para todos ellos.\n"
    "\n"
    "Contacto:\n"
    "  correo: info@quennar.es\n"
    "  web: https://www.quennar.es/\n"
    "  teléfono: +34 910 000 000";

// Sized in pixels, so the title keeps its proportion to the pixel positions used below whatever
// the screen's resolution in dots per inch.
QFont TahomaPixels(int pixels, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QLabel* MakeTextLabel(QWidget* parent, const QString& text, const QFont& font, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->move(at);
  // No layout sizes these labels, and a child widget's default size would clip long text. The font
  // is set first because the fitted size depends on it.
  label->adjustSize();
  return label;
}

void RegisterLogo() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.AddCategory(QStringLiteral("Home"), 0);
  registry.RegisterModule(QStringLiteral("Help"), FrameClassOf<TwndLogo>("TwndLogo"),
                          registry.FindCategory(QStringLiteral("Home")), 1);
}

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterLogo, RegisterLogo);

TwndLogo::TwndLogo(QWidget* parent) : TfrmCustomModule(parent) {
  setObjectName(QStringLiteral("wndLogo"));
  // Label4 does not exist yet, but resizeEvent uses it. This is fine because Qt holds back the
  // resize event of a hidden widget until just before it is shown.
  resize(kDesignSize);

  // Created in paint order: a later widget is painted over an earlier one.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // Starts at x = 499, outside the design width of 451, so it comes into view only on a wider
  // page; the year at x = 536 does the same.
  Image1->setGeometry(499, 204, 129, 126);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // own size, clipped
  Image1->setPixmap(QPixmap::fromImage(MakeLogoTexture()));

  // The grey shadow is made before the black-on-top title Label2 and lies 40 pixels right of it
  // and 16 below, so the title is painted over it.
  Label1 = MakeTextLabel(this, kBrand, TahomaPixels(48, false), {96, 32});
  Label1->setObjectName(QStringLiteral("Label1"));
  QPalette shadow = Label1->palette();
  shadow.setColor(QPalette::WindowText, QColor(192, 192, 192));
  Label1->setPalette(shadow);

  Label2 = MakeTextLabel(this, kBrand, TahomaPixels(48, true), {56, 16});
  Label2->setObjectName(QStringLiteral("Label2"));

  Label3 = MakeTextLabel(this, QStringLiteral("2007"), TahomaPixels(29, false), {536, 264});
  Label3->setObjectName(QStringLiteral("Label3"));

  Label4 = new QLabel(this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(kBarDesignGeometry);
  // A label does not fill its background by default; without this the palette colour set below
  // would not show.
  Label4->setAutoFillBackground(true);
  QPalette bar = Label4->palette();
  bar.setColor(QPalette::Window, QColor(160, 160, 164));
  Label4->setPalette(bar);

  QFont noteFont(QStringLiteral("Tahoma"), 8);
  noteFont.setBold(true);
  Nota = MakeTextLabel(this, QStringLiteral("Nota"), noteFont, {31, 269});
  Nota->setObjectName(QStringLiteral("Nota"));

  Image2 = new ClickablePicture(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(31, 137, 169, 105);
  Image2->setScaledContents(true);
  Image2->setPixmap(QPixmap::fromImage(MakeLogoBanner()));
  connect(Image2, &ClickablePicture::clicked, this,
          [this] { RunGuarded([this] { Image2Click(Image2); }); });
  connect(Image2, &ClickablePicture::entered, this,
          [this] { RunGuarded([this] { Image2MouseEnter(Image2); }); });
  connect(Image2, &ClickablePicture::left, this,
          [this] { RunGuarded([this] { Image2MouseLeave(Image2); }); });

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(31, 288, 394, 199);
  Memo1->setPlainText(QString::fromUtf8(kNote));
  // Otherwise Tab would type a tab character and a keyboard user could not leave the note with it.
  Memo1->setTabChangesFocus(true);
  Memo1->setAccessibleName(Nota->text());  // the caption above it
  Nota->setBuddy(Memo1);
  // Focus given to the page itself lands in the note.
  setFocusProxy(Memo1);
}

TwndLogo::~TwndLogo() {
  // The override cursor belongs to the application and would outlive the page.
  RestoreCursor();
}

void TwndLogo::Image2Click(QObject*) {
  // Whether a browser could be started is of no concern to the page.
  QDesktopServices::openUrl(QUrl(kPublisherWebAddress));
}

void TwndLogo::Image2MouseEnter(QObject*) {
  // A second enter without a leave between them must not push another cursor, since RestoreCursor
  // pops just one.
  if (handCursorSet_) return;
  QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
  handCursorSet_ = true;
}

void TwndLogo::Image2MouseLeave(QObject*) {
  RestoreCursor();
}

void TwndLogo::RestoreCursor() {
  // Popping without an entry of our own would remove an override cursor set by someone else.
  if (!handCursorSet_) return;
  handCursorSet_ = false;
  QGuiApplication::restoreOverrideCursor();
}

void TwndLogo::resizeEvent(QResizeEvent* event) {
  TfrmCustomModule::resizeEvent(event);
  // The bar is anchored left, top and right: it keeps its distance to the right edge.
  const int width = kBarDesignGeometry.width() + this->width() - kDesignSize.width();
  Label4->setGeometry(kBarDesignGeometry.x(), kBarDesignGeometry.y(), qMax(0, width),
                      kBarDesignGeometry.height());
}

void TwndLogo::hideEvent(QHideEvent* event) {
  // A page hidden under the pointer gets no leave event; the hand must not stay everywhere.
  RestoreCursor();
  TfrmCustomModule::hideEvent(event);
}
