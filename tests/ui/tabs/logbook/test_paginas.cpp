// The logbook tab reading its list a page at a time: the same rows, filter, bands and
// selection as a list read whole, and the credential store asked only by an upload.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/hilos/trabajos.h"
#include "lang/formato.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/logbook/fixture.h"

namespace {

class Paginas : public ConPestanaLibro {
protected:
    void SetUp() override {
        ConPestanaLibro::SetUp();
        s_.toast = [](const QString&, const QString&) {};
        s_.pagina = 2;
        // Seven contacts: four pages of two. The only 6m contact comes in the last page.
        for (const char* c : {"AA1", "BB1", "AA2", "BB2", "AA3", "BB3"}) insertar(contacto(c));
        insertar(
            contacto_en(QStringLiteral("AA4"), QStringLiteral("01/01/2025"), QStringLiteral("6m")));
    }
    // Turns the event loop until the last page is in.
    void completar() {
        for (int i = 0; i < 100 && tab_->cargando(); ++i) QCoreApplication::processEvents();
        ASSERT_FALSE(tab_->cargando());
    }
    qint64 id_de(const QString& callsign) {
        for (const auto& f : todos()) {
            if (f.callsign == callsign) return f.id;
        }
        ADD_FAILURE() << "no contact " << callsign.toStdString();
        return 0;
    }
};

TEST_F(Paginas, TheListFillsPageByPageAndEndsAsAWholeRead) {
    abrir();
    EXPECT_TRUE(tab_->cargando());
    EXPECT_EQ(en_vista(), QStringList({"AA1", "BB1"}));
    EXPECT_EQ(contador(), cuenta(2, 2));
    EXPECT_EQ(seleccion(), "AA1");
    // What acts on every row in view waits for all of them.
    for (const char* b : {"ADIF", "eQSL", "QRZ"}) EXPECT_FALSE(boton(b)->isEnabled()) << b;

    completar();
    EXPECT_EQ(en_vista(), QStringList({"AA1", "BB1", "AA2", "BB2", "AA3", "BB3", "AA4"}));
    EXPECT_EQ(contador(), cuenta(7, 7));
    EXPECT_EQ(seleccion(), "AA1");
    for (const char* b : {"ADIF", "eQSL", "QRZ"}) EXPECT_TRUE(boton(b)->isEnabled()) << b;
    auto* bandas = hijo<QComboBox>("filtro_band");
    ASSERT_EQ(bandas->count(), 3);
    EXPECT_EQ(bandas->itemText(1), "2m");
    EXPECT_EQ(bandas->itemText(2), "6m");

    // A reload started before the last one ended leaves no page of the old one behind.
    tab_->cargar();
    tab_->cargar();
    completar();
    EXPECT_EQ(en_vista().size(), 7);
}

TEST_F(Paginas, TheSelectionAskedForIsSettledWhenItsRowArrives) {
    abrir();
    completar();
    // The contact of a later page.
    tab_->cargar(id_de("BB3"));
    EXPECT_EQ(seleccion(), "AA1") << "meanwhile, the first row in view";
    completar();
    EXPECT_EQ(seleccion(), "BB3");

    // The last row, as after an Add.
    tab_->cargar(std::nullopt, -1);
    completar();
    EXPECT_EQ(seleccion(), "AA4");

    // A position past the rows in view: the last one.
    tab_->cargar(std::nullopt, 50);
    completar();
    EXPECT_EQ(seleccion(), "AA4");

    // A row the operator picks while pages come in stays picked.
    tab_->cargar(std::nullopt, -1);
    tab_->registro()->setCurrentIndex(tab_->registro()->model()->index(1, 0));
    completar();
    EXPECT_EQ(seleccion(), "BB1");
}

TEST_F(Paginas, FiltersAndTheChosenBandHoldAcrossPages) {
    abrir();
    completar();
    auto* bandas = hijo<QComboBox>("filtro_band");
    bandas->setCurrentIndex(bandas->findText("6m"));
    EXPECT_EQ(en_vista(), QStringList({"AA4"}));

    // The first page holds no 6m contact; the band stays chosen until the last page.
    tab_->cargar();
    EXPECT_EQ(bandas->currentText(), "6m");
    EXPECT_TRUE(en_vista().isEmpty());
    completar();
    EXPECT_EQ(bandas->currentText(), "6m");
    EXPECT_EQ(en_vista(), QStringList({"AA4"}));
    EXPECT_EQ(contador(), cuenta(1, 7));

    // A band that is gone falls back to "All", and the list shows all again.
    ASSERT_TRUE(logbook::eliminar(id_de("AA4")).ok());
    tab_->cargar();
    completar();
    EXPECT_EQ(bandas->currentIndex(), 0);
    EXPECT_EQ(en_vista().size(), 6);

    // A filter typed while pages come in applies to the pages still to come.
    tab_->cargar();
    hijo<QLineEdit>("filtro_call")->setText("BB");
    completar();
    EXPECT_EQ(en_vista(), QStringList({"BB1", "BB2", "BB3"}));
    EXPECT_EQ(contador(), cuenta(3, 6));
}

TEST_F(Paginas, ALongReadJoinsTheViewInDoublingsNotPageByPage) {
    // 64 contacts a page at a time: the view lays out all its rows each time rows join it.
    for (int i = 0; i < 57; ++i) insertar(contacto(QStringLiteral("CC%1").arg(i)));
    s_.pagina = 1;
    abrir();
    int uniones = 0;
    QObject::connect(tab_->registro()->model(), &QAbstractItemModel::layoutChanged,
                     [&] { ++uniones; });
    QObject::connect(tab_->registro()->model(), &QAbstractItemModel::rowsInserted,
                     [&] { ADD_FAILURE() << "rows join as a new layout"; });
    // A row the operator picked during the read stays picked and in place.
    tab_->registro()->setCurrentIndex(tab_->registro()->model()->index(0, 0));
    completar();
    EXPECT_EQ(en_vista().size(), 64);
    EXPECT_EQ(contador(), cuenta(64, 64));
    // After the first page: 2, 4, 8, 16, 32 and 64 rows in view, one join each.
    EXPECT_EQ(uniones, 6);
    EXPECT_EQ(seleccion(), "AA1");
    EXPECT_EQ(tab_->registro()->currentIndex().row(), 0);

    // A filter typed during a read loses none of the contacts held back meanwhile.
    tab_->cargar();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    hijo<QLineEdit>("filtro_call")->setText("CC");
    completar();
    EXPECT_EQ(en_vista().size(), 57);
    EXPECT_EQ(contador(), cuenta(57, 64));
}

// A store that remembers whether it was asked.
class AlmacenContado final : public Credenciales {
public:
    explicit AlmacenContado(int& preguntas) : preguntas_(preguntas) {}
    std::optional<QString> leer(const QString& clave) override {
        ++preguntas_;
        if (clave == QLatin1String("passeQSL")) return QStringLiteral("secreta");
        return std::nullopt;
    }
    bool escribir(const QString&, const QString&) override { return ++preguntas_ > 0; }
    bool disponible() const override { return true; }

private:
    int& preguntas_;
};

TEST_F(Paginas, OnlyAnUploadAsksTheCredentialStore) {
    s_.pagina = LogbookTab::PAGINA;
    int preguntas = 0;
    cfg_ = std::make_unique<Config>(ruta(QStringLiteral("perezoso.ini")),
                                    std::make_unique<AlmacenContado>(preguntas),
                                    Config::Credenciales_::al_pedirlas);
    cfg_->set(&Ajustes::user_eqsl, QStringLiteral("usuario"));
    abrir();
    EXPECT_EQ(preguntas, 0);
    guion_.respuestas = {true};
    boton("eQSL")->click();
    // Read on a worker; the upload goes on when it answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guion_.cajas.empty(); }, 10000));
    EXPECT_GT(preguntas, 0);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].texto, L.QUESTION_EQSL + "\n\n" + cuenta(7, 7));
    EXPECT_EQ(trabajos_.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([] { return ::trabajos().activos() == 0; }, 10000));
    ::trabajos().recoger();
}

}  // namespace
