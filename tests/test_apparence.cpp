// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's look puts on screen once it is started as the program
// starts itself: the calendar's month arrows are Qt's own images, the window
// icon is the program's, each grid shows the headers its window has, and the
// windows draw in their own colours whatever the desktop's palette.
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "tests/outils.h"
#include "widgets/apparence.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// A Sunday, the day every bench is opened on; init() puts one appointment on it and one on the
// Monday after.
const QDate dimanche(2026, 12, 13);

// The picture a path holds, put in the same format as the icon pictures below, since QImage's
// equality also compares formats. A path that cannot be read gives a null image, which equals no
// real picture.
QImage imageDe(const QString &chemin)
{
    return QImage(chemin).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage imageDe(const QIcon &icone, int taille)
{
    return icone.pixmap(QSize(taille, taille)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The application palette a dark desktop theme sets: dark grounds, white texts.
QPalette paletteSombre()
{
    QPalette p;
    const QColor fond(53, 53, 53), base(35, 35, 35), blanc(Qt::white), grise(127, 127, 127);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, fond},           {QPalette::WindowText, blanc},      {QPalette::Base, base},
        {QPalette::AlternateBase, fond},    {QPalette::Text, blanc},            {QPalette::Button, fond},
        {QPalette::ButtonText, blanc},      {QPalette::BrightText, Qt::red},    {QPalette::Highlight, QColor(42, 130, 218)},
        {QPalette::HighlightedText, base},  {QPalette::Light, QColor(80, 80, 80)}, {QPalette::Midlight, QColor(66, 66, 66)},
        {QPalette::Mid, QColor(40, 40, 40)}, {QPalette::Dark, QColor(25, 25, 25)}, {QPalette::Shadow, Qt::black},
        {QPalette::ToolTipBase, fond},      {QPalette::ToolTipText, blanc},     {QPalette::PlaceholderText, grise},
        {QPalette::Link, QColor(42, 130, 218)}};
    for (const auto &[role, couleur] : roles)
        p.setColor(role, couleur);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grise);
    return p;
}

// The desktop's palette as it was, whatever the test set.
auto remettrePalette()
{
    return qScopeGuard([avant = QApplication::palette()] { QApplication::setPalette(avant); });
}

} // namespace

class TestApparence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void flechesDuCalendrier_data();
    void flechesDuCalendrier();
    void iconeDeLaFenetre();
    void iconePng_data();
    void iconePng();
    void iconeADemande_data();
    void iconeADemande();
    void entetesDesGrilles_data();
    void entetesDesGrilles();
    void policeDuSemainierSansTexte();
    void sixSemainesDuCalendrier_data();
    void sixSemainesDuCalendrier();
    void legendesLisibles_data();
    void legendesLisibles();
    void memesCouleursSousToutePalette_data();
    void memesCouleursSousToutePalette();

private:
    // Lives from init() to cleanup(), so no window state passes from one row to the next.
    std::unique_ptr<CarnetDesFenetres> m_banc;
};

void TestApparence::initTestCase()
{
    // The look has to be set before a window is built. The cast is dereferenced unchecked: it
    // relies on QTEST_MAIN having made a full QApplication.
    Demarrage::preparer(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestApparence::init()
{
    m_banc = std::make_unique<CarnetDesFenetres>(dimanche, rendezVous({"2026-12-13", "2026-12-14"}));
}

void TestApparence::cleanup()
{
    // Dropped here rather than by the next init(), which would build the new bench before the
    // assignment released the old one.
    m_banc.reset();
}

void TestApparence::flechesDuCalendrier_data()
{
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("themeAvecFleches");
    // Four rows: each arrow without, then with, a desktop theme that has arrows of its own.
    for (bool theme : {false, true}) {
        const char *avec = theme ? ", thème d'icônes qui a des flèches" : "";
        QTest::addRow("mois précédent%s", avec) << "qt_calendar_prevmonth" << "left" << theme;
        QTest::addRow("mois suivant%s", avec) << "qt_calendar_nextmonth" << "right" << theme;
    }
}

void TestApparence::flechesDuCalendrier()
{
    QFETCH(QString, bouton);
    QFETCH(QString, image);
    QFETCH(bool, themeAvecFleches);
    // A desktop theme of its own arrows, blue squares, which the calendar does
    // not take: its arrows are the same on every desktop.
    QTemporaryDir dossier;
    const QStringList cheminsAvant = QIcon::themeSearchPaths();
    const QString themeAvant = QIcon::themeName();
    // The icon theme belongs to the whole process, so it is put back even when a QVERIFY returns
    // early. Declared after the temporary folder, the guard runs before that folder is deleted.
    auto remettre = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(cheminsAvant);
        QIcon::setThemeName(themeAvant);
    });
    if (themeAvecFleches) {
        QDir(dossier.path()).mkpath(QStringLiteral("essai/16x16/actions"));
        QFile index(dossier.filePath(QStringLiteral("essai/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=essai\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        // Closed now so that the index is on disk when the theme is looked up.
        index.close();
        QImage carre(16, 16, QImage::Format_ARGB32);
        carre.fill(Qt::blue);
        for (const char *nom : {"go-previous", "go-next"})
            QVERIFY(carre.save(dossier.filePath(QStringLiteral("essai/16x16/actions/%1.png").arg(nom))));
        QIcon::setThemeSearchPaths({dossier.path()});
        QIcon::setThemeName(QStringLiteral("essai"));
        // Proves the blue theme is really in force; otherwise the row would pass without testing
        // anything.
        QVERIFY(!QIcon::fromTheme(QStringLiteral("go-previous")).isNull());
    }
    // Shown only after the theme is set, so the calendar is built under it.
    FrmSem *semainier = fenetres().afficherSemainier();
    auto *calendrier = semainier->findChild<QCalendarWidget *>(QStringLiteral("Calendar1"));
    QVERIFY(calendrier);
    auto *fleche = calendrier->findChild<QToolButton *>(bouton);
    QVERIFY(fleche);
    QVERIFY(fleche->isVisible());
    // Each size Qt draws them at, pixel for pixel, in the button as shown.
    for (int taille : {16, 32, 128}) {
        // For the "left" row at 32 this is left-32.png.
        const QString fichier =
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(image).arg(taille);
        QCOMPARE(imageDe(fleche->icon(), taille), imageDe(fichier));
    }
}

void TestApparence::iconeDeLaFenetre()
{
    FrmSem *semainier = fenetres().afficherSemainier();
    const QIcon icone = semainier->windowIcon();
    // Exactly one size: a second picture added to the icon fails here.
    QCOMPARE(icone.availableSizes(), QList<QSize>{QSize(128, 128)});
    QCOMPARE(imageDe(icone, 128), imageDe(QStringLiteral(":/app/xol.png")));
}

void TestApparence::iconePng_data()
{
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QList<QSize>>("tailles");
    const QString fleche = QStringLiteral(":/qt-project.org/styles/commonstyle/images/left-%1.png");
    QTest::newRow("une image") << QStringList{QStringLiteral(":/app/xol32.png")} << QList<QSize>{QSize(32, 32)};
    QTest::newRow("trois tailles") << QStringList{fleche.arg(16), fleche.arg(32), fleche.arg(128)}
                                   << QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(128, 128)};
    // One unreadable picture is enough for a null icon, even beside a good one, as the next row
    // checks.
    QTest::newRow("image absente") << QStringList{QStringLiteral(":/app/absente.png")} << QList<QSize>{};
    QTest::newRow("une absente parmi d'autres")
        << QStringList{fleche.arg(16), QStringLiteral(":/app/absente.png")} << QList<QSize>{};
    // A file that is there but is no PNG: not guessed as something else.
    QTest::newRow("pas une image PNG") << QStringList{QStringLiteral(":/store/schema.sql")} << QList<QSize>{};
}

void TestApparence::iconePng()
{
    QFETCH(QStringList, images);
    QFETCH(QList<QSize>, tailles);
    const QIcon icone = Apparence::iconePng(images);
    QCOMPARE(icone.isNull(), tailles.isEmpty());
    QCOMPARE(icone.availableSizes(), tailles);
    // Sizes and pictures are paired by position, so a data row lists both in the same order. A row
    // expecting no icon skips the loop.
    for (int i = 0; i < tailles.size(); ++i)
        QCOMPARE(imageDe(icone, tailles[i].width()), imageDe(images[i]));
}

void TestApparence::iconeADemande_data()
{
    QTest::addColumn<QIcon::Mode>("mode");
    QTest::addColumn<qreal>("echelle");
    const std::pair<QIcon::Mode, const char *> modes[] = {
        {QIcon::Normal, "normal"}, {QIcon::Disabled, "grisé"}, {QIcon::Active, "actif"}, {QIcon::Selected, "choisi"}};
    // Eight rows, four modes by two scales; %g prints 1.0 as 1, as in "normal, écran x1".
    for (const auto &[mode, nom] : modes)
        for (qreal echelle : {1.0, 2.0})
            QTest::addRow("%s, écran x%g", nom, echelle) << mode << echelle;
}

// Read on demand, the icon gives Qt's own pixmaps: those of the icon of all
// its images, at every size, in every mode, on a plain and a double screen.
void TestApparence::iconeADemande()
{
    QFETCH(QIcon::Mode, mode);
    QFETCH(qreal, echelle);
    const QString fleche = QStringLiteral(":/qt-project.org/styles/commonstyle/images/right-%1.png");
    QList<QPair<QSize, QString>> images;
    QStringList fichiers;
    // Both icons get the same files in the same order; only the on-demand one is also told each
    // size.
    for (int taille : {16, 32, 128}) {
        images.append({QSize(taille, taille), fleche.arg(taille)});
        fichiers << fleche.arg(taille);
    }
    const QIcon toutes = Apparence::iconePng(fichiers);
    const QIcon aDemande = Apparence::iconePngADemande(images);
    QVERIFY(!aDemande.isNull());
    QCOMPARE(aDemande.availableSizes(mode), toutes.availableSizes(mode));
    // Below the smallest picture, exactly on each, between them, one pixel either side of 32, and
    // above the largest: the places where the choice of picture can change.
    for (int taille : {8, 16, 20, 31, 32, 33, 48, 128, 200}) {
        const QSize demandee(taille, taille);
        QCOMPARE(aDemande.actualSize(demandee, mode), toutes.actualSize(demandee, mode));
        QCOMPARE(aDemande.pixmap(demandee, echelle, mode).toImage(), toutes.pixmap(demandee, echelle, mode).toImage());
        // Drawn into a rectangle, as a button does.
        QImage a(demandee * echelle, QImage::Format_ARGB32_Premultiplied);
        QImage b = a;
        // The image is counted in device pixels and the drawing in logical ones: 20 at scale 2 is
        // a 40×40 image painted through a 20×20 rectangle.
        a.setDevicePixelRatio(echelle);
        b.setDevicePixelRatio(echelle);
        // A new QImage holds uninitialised memory, which would make the comparison random wherever
        // the icon paints nothing.
        a.fill(Qt::transparent);
        b.fill(Qt::transparent);
        {
            // The block ends the painter before the image is compared.
            QPainter peintre(&a);
            aDemande.paint(&peintre, QRect(QPoint(), demandee), Qt::AlignCenter, mode);
        }
        {
            QPainter peintre(&b);
            toutes.paint(&peintre, QRect(QPoint(), demandee), Qt::AlignCenter, mode);
        }
        QCOMPARE(a, b);
    }
    // Nothing to read: no icon.
    QVERIFY(Apparence::iconePngADemande({}).isNull());
}

void TestApparence::entetesDesGrilles_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QString>("grille");
    QTest::addColumn<bool>("colonnes");
    QTest::addColumn<bool>("lignes");
    for (int k = 1; k <= 7; ++k)
        QTest::addRow("semainier, jour %d", k) << "semainier" << QStringLiteral("DBGrid%1").arg(k) << false << false;
    QTest::newRow("zoom") << "zoom" << "DBGrid2" << true << false;
    QTest::newRow("saisie") << "saisie" << "DBGrid1" << true << true;
}

void TestApparence::entetesDesGrilles()
{
    QFETCH(QString, fenetre);
    QFETCH(QString, grille);
    QFETCH(bool, colonnes);
    QFETCH(bool, lignes);
    QWidget *f = montrerFenetre(fenetre);
    QVERIFY(f);
    auto *vue = f->findChild<QTableView *>(grille);
    QVERIFY(vue);
    QVERIFY(vue->isVisible());
    QCOMPARE(vue->horizontalHeader()->isVisible(), colonnes);
    QCOMPARE(vue->verticalHeader()->isVisible(), lignes);
    // Rows begin right under the headers there are, and at the top without.
    const int haut = colonnes ? vue->horizontalHeader()->height() : 0;
    QCOMPARE(vue->viewport()->geometry().top() - vue->contentsRect().top(), haut);
    const int gauche = lignes ? vue->verticalHeader()->width() : 0;
    QCOMPARE(vue->viewport()->geometry().left() - vue->contentsRect().left(), gauche);
}

// The planner form's own font is only there for its calendar to be built in:
// every text the form shows has a font of its own, so none shows the form's.
void TestApparence::policeDuSemainierSansTexte()
{
    FrmSem *semainier = fenetres().afficherSemainier();
    QStringList sansPolice;
    for (QWidget *enfant : semainier->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Qt sets this attribute on a widget given a font explicitly; without it the widget
        // inherits the form's. Only direct children are looked at, and all offenders are gathered
        // so that one failure names them together.
        if (!enfant->testAttribute(Qt::WA_SetFont))
            sansPolice << enfant->objectName();
    }
    QVERIFY2(sansPolice.isEmpty(), qPrintable(sansPolice.join(QLatin1Char(' '))));
}

void TestApparence::sixSemainesDuCalendrier_data()
{
    QTest::addColumn<QDate>("jour");
    // The last day on the sixth row: Monday 31 May 2027, Monday 30 and Tuesday 31 August 2027.
    QTest::newRow("mai 2027") << QDate(2027, 5, 31);
    QTest::newRow("août 2027") << QDate(2027, 8, 2);
    // The sixth row all of the next month.
    QTest::newRow("février 2027") << QDate(2027, 2, 15);
}

// The planner's calendar shows its six weeks whole, and its day names: every
// cell lies inside the part of the calendar that is drawn.
void TestApparence::sixSemainesDuCalendrier()
{
    QFETCH(QDate, jour);
    m_banc.reset();
    m_banc = std::make_unique<CarnetDesFenetres>(jour, rendezVous({}));
    FrmSem *semainier = fenetres().afficherSemainier();
    QVERIFY(QTest::qWaitForWindowExposed(semainier));
    auto *calendrier = semainier->findChild<QCalendarWidget *>(QStringLiteral("Calendar1"));
    QVERIFY(calendrier);
    QCOMPARE(calendrier->monthShown(), jour.month());
    auto *vue = calendrier->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(vue);
    const QAbstractItemModel *modele = vue->model();
    QCOMPARE(modele->rowCount(), 7);
    const QRect visible = vue->viewport()->rect();
    for (int ligne = 0; ligne < modele->rowCount(); ++ligne)
        for (int colonne = 0; colonne < modele->columnCount(); ++colonne) {
            const QRect cellule = vue->visualRect(modele->index(ligne, colonne));
            QVERIFY2(visible.contains(cellule), qPrintable(QStringLiteral("ligne %1, colonne %2 : %3,%4 %5x%6 hors de %7x%8")
                                                               .arg(ligne).arg(colonne).arg(cellule.x()).arg(cellule.y())
                                                               .arg(cellule.width()).arg(cellule.height())
                                                               .arg(visible.width()).arg(visible.height())));
        }
    // The month's last day where a person looks for it, its text there.
    const QDate dernier(jour.year(), jour.month(), jour.daysInMonth());
    const int ligneDernier = jour.month() == 2 ? 5 : 6;
    const QModelIndex cellule = modele->index(ligneDernier, dernier.dayOfWeek() - 1);
    QCOMPARE(modele->data(cellule).toString(), QString::number(dernier.day()));
    QVERIFY(visible.contains(vue->visualRect(cellule)));
}

void TestApparence::legendesLisibles_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("palette");
    const std::pair<const char *, const char *> boutons[] = {
        {"semainier", "cmdMoins"},  {"semainier", "cmdPlus"},     {"semainier", "cmdAide"},
        {"semainier", "cmdSaisie"}, {"semainier", "cmdFermer"},   {"semainier", "cmdZoom1"},
        {"zoom", "cmdFermer"},      {"saisie", "cmdNouvelle"},    {"saisie", "cmdSupprimer"},
        {"saisie", "cmdSemaine"},   {"saisie", "cmdQuitter"}};
    for (const char *palette : {"du bureau", "sombre", "sombre en cours"})
        for (const auto &[fenetre, bouton] : boutons)
            QTest::addRow("%s, %s, palette %s", fenetre, bouton, palette) << fenetre << bouton << palette;
}

// A caption is dark on its light grey button, under the desktop's palette,
// under a dark one set before the window opens, or while it is on screen.
void TestApparence::legendesLisibles()
{
    QFETCH(QString, fenetre);
    QFETCH(QString, bouton);
    QFETCH(QString, palette);
    Enregistreur enregistreur;
    const auto remettre = remettrePalette();
    if (palette == QLatin1String("sombre"))
        QApplication::setPalette(paletteSombre());
    QWidget *f = montrerFenetre(fenetre);
    QVERIFY(f);
    if (palette == QLatin1String("sombre en cours"))
        QApplication::setPalette(paletteSombre());
    auto *b = f->findChild<QPushButton *>(bouton);
    QVERIFY(b);
    QVERIFY(b->isVisible() && b->isEnabled());
    // Inside the button's frame: its face (a gradient, most of the pixels)
    // and the caption on it.
    const QImage image = b->grab().toImage();
    const QRect dedans = QRect(QPoint(), image.size()).adjusted(3, 3, -3, -3);
    QList<int> clartes;
    for (int y = dedans.top(); y <= dedans.bottom(); ++y)
        for (int x = dedans.left(); x <= dedans.right(); ++x)
            clartes << image.pixelColor(x, y).lightness();
    std::sort(clartes.begin(), clartes.end());
    const int face = clartes.at(clartes.size() / 2);
    const int plusSombre = clartes.first();
    QVERIFY2(face > 150, qPrintable(QString::number(face)));
    QVERIFY2(plusSombre < 90, qPrintable(QString::number(plusSombre)));
}

void TestApparence::memesCouleursSousToutePalette_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<bool>("enCours");
    for (const char *fenetre : {"semainier", "zoom", "saisie"}) {
        QTest::addRow("%s ouvert sous une palette sombre", fenetre) << fenetre << false;
        QTest::addRow("%s à l'écran quand la palette change", fenetre) << fenetre << true;
    }
}

// Every pixel of the window is the same under a dark palette as under the
// desktop's: its grounds, its grids, its calendar, its lists of the purges.
void TestApparence::memesCouleursSousToutePalette()
{
    QFETCH(QString, fenetre);
    QFETCH(bool, enCours);
    Enregistreur enregistreur;
    const auto remettre = remettrePalette();
    QWidget *f = montrerFenetre(fenetre);
    QVERIFY(f);
    const QImage attendue = f->grab().toImage();
    if (!enCours) {
        m_banc.reset();
        m_banc = std::make_unique<CarnetDesFenetres>(dimanche, rendezVous({"2026-12-13", "2026-12-14"}));
        QApplication::setPalette(paletteSombre());
        f = montrerFenetre(fenetre);
        QVERIFY(f);
    } else {
        QApplication::setPalette(paletteSombre());
    }
    QCOMPARE(QApplication::palette().color(QPalette::ButtonText), QColor(Qt::white));
    QCOMPARE(f->grab().toImage(), attendue);
}

// The class is declared in a .cpp file, so its moc output has to be included below for the program
// to link.
QTEST_MAIN(TestApparence)
#include "test_apparence.moc"
