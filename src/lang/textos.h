#pragma once
// The interface texts: one table per language, each with the same keys. A part of the
// interface shows a text by naming its key, e.g. `L.BTN_CONNECT`.
#include <QString>
#include <array>
#include <cstddef>

namespace lang {

// A text of a table. It is a QString in every use; its one difference is that it has
// no default constructor.
class Texto : public QString {
public:
    Texto(const char* utf8) : QString(QString::fromUtf8(utf8)) {}
    Texto(const QString& texto) : QString(texto) {}
};

// Every key that holds one text, in the order the tables list them.
// clang-format off
#define DRAVIK_CLAVES(X)                                                                      \
    X(STRING_INPUT) X(STRING_OUTPUT) X(POPUP_SETTING_RESET) X(CUENTA_EQSL) X(CUENTA_QRZ)      \
    X(SETTING_CALL) X(SETTING_MSG) X(SETTING_CODE) X(SETTING_SERVER) X(SETTING_ALWAY_UP)      \
    X(SETTING_BEEP) X(SETTING_AUDIO) X(SETTING_SAVE) X(LOGIN_USER) X(LOGIN_PASS) X(NAME_QTH)  \
    X(TAB_RXCTRL) X(TAB_TXCTRL) X(TAB_PLATAF) X(TAB_GENERAL) X(SETTING_LANG) X(SETTING_LOC)   \
    X(SETTING_KEY_CTRL) X(SETTING_RXCTRL) X(SETTING_TXCTRL) X(STRING_VOX_THRESHOLD)           \
    X(STRING_VOX_DELAY) X(STRING_VOX_RETURN) X(SETTING_SERIAL_PORT) X(RXCTRL_NOT_COMPORT)     \
    X(TXCTRL_NOT_COMPORT) X(TAB_AUTO_START) X(SETTING_AUTO_ROOM) X(CHK_AUTO_START)            \
    X(AUTO_NOT_ROOM) X(BTN_QUERY) X(BTN_UPDATE_IDS) X(AUDIO_DESCONECTADO) X(SETTING_TOT)      \
    X(APRS_LAT) X(APRS_LON) X(APRS_GRADOS) X(APRS_INTERVAL) X(APRS_NOT_SETUP)                 \
    X(aboutText00) X(aboutText01) X(aboutText02) X(aboutText03) X(aboutText04)                \
    X(aboutText05) X(aboutText06) X(aboutText07) X(aboutText08) X(aboutText09)                \
    X(aboutText10)                                                                            \
    X(A11Y_ATAJOS)                                                                            \
    X(TITULO_APP) X(AUTOR) X(TAB_MAIN) X(TAB_MONITOR) X(TAB_LOGBOOK) X(TAB_SETTING)           \
    X(TAB_ABOUT) X(TXT_ALARM_LOG)                                                             \
    X(NO_ID_CALL) X(BTN_CONNECT) X(BTN_DISCONNECT) X(ROOM_SELE) X(BANEADO_TXT)                \
    X(ERROR_SETEO_PORT) X(REFU_STR_INCORRECT) X(REFU_STR_USERCODE) X(REFU_STR_UPGRADE)        \
    X(REFU_STR_UNKNOW) X(REFU_TEXT) X(AUDIO_NO_ENCONTRADO) X(AUDIO_NO_ABRE)                   \
    X(AUDIO_PREDETERMINADO) X(AUDIO_FALLA_SALIDA) X(AUDIO_FALLA_ENTRADA) X(AGC_TOOLTIP)       \
    X(BUFFER_VOZ_TOOLTIP)                                                                     \
    X(A11Y_TRANSMITIR) X(A11Y_TRANSMITIENDO) X(A11Y_RECIBIENDO) X(A11Y_TRANSMIT_AYUDA)        \
    X(A11Y_MUTE) X(A11Y_SILENCIADO) X(A11Y_SONIDO) X(A11Y_MEDIDOR) X(A11Y_CONTADOR)           \
    X(A11Y_ENCENDIDO) X(A11Y_APAGADO) X(A11Y_AVISOS) X(A11Y_CONECTADO)                        \
    X(A11Y_DESCONECTADO) X(A11Y_RECONECTANDO) X(A11Y_HABLANDO) X(A11Y_CANAL_LIBRE)            \
    X(A11Y_RELOJ_UTC) X(A11Y_RELOJ_LOCAL)                                                     \
    X(TXT_ALARM) X(TXT_SCAN)                                                                  \
    X(A11Y_VIGILADA_ON) X(A11Y_VIGILADA_OFF)                                                  \
    X(MY_BTN_ACEPT) X(MY_BTN_CANCEL) X(BTN_LOG_ADD) X(BTN_LOG_DEL) X(BTN_LOG_DEL_ALL)         \
    X(POPUP_UPDATE_FILE_IDS)                                                                  \
    X(STRING_TIME) X(STRING_CALL) X(STRING_DURATION) X(MY_STATION) X(TXT_TU_ESTACION)         \
    X(ADD_LOGBOOK) X(TXT_LOG_NAME) X(COMBO_FAV) X(LIMPIAR_TOOLTIP)                            \
    X(A11Y_PAISES) X(A11Y_SALAS) X(A11Y_ESCUCHADOS) X(A11Y_ONLINE) X(A11Y_CAMPANA)            \
    X(A11Y_FOTO) X(A11Y_BANDERA) X(A11Y_GRABAR) X(A11Y_SCAN)                                  \
    X(STRING_SLOT) X(STRING_MESSAGE) X(TXT_ENTER_ROOM)                                        \
    X(A11Y_MONITOR) X(A11Y_FILTRO_PAISES)                                                     \
    X(POPUP_ADD_LOGBOOK) X(EDIT_LOGBOOK) X(POPUP_EDIT_LOGBOOK) X(POPUP_DEL_LOGBOOK)           \
    X(POPUP_ALLDEL_LOGBOOK) X(ADIF_CREATE) X(LOGBOOK_TITLE) X(QUESTION_EQSL) X(QUESTION_QRZ)  \
    X(LOGBOOK_NOT_USER_EQSL) X(LOGBOOK_NOT_USER_QRZ) X(QUESTION_DELETE) X(QUESTION_DEL_ALL)   \
    X(REPLY_EQSL) X(REPLY_QRZ) X(TXT_LOG_CALL) X(TXT_LOG_DATE) X(TXT_LOG_TIME)                \
    X(TXT_LOG_BAND) X(TXT_LOG_MODE) X(TXT_LOG_COMMENT) X(BTN_LOG_EDIT) X(BTN_LOG_NEW)         \
    X(FILTRO_TITULO) X(FILTRO_PERIODO) X(FILTRO_DESDE) X(FILTRO_HASTA) X(FILTRO_TODAS)        \
    X(FILTRO_LIMPIAR) X(FILTRO_CONTADOR) X(LIBRO_BASE) X(LIBRO_NUEVA) X(LIBRO_ABRIR)          \
    X(LIBRO_TIPO) X(LIBRO_EXISTE) X(LIBRO_INVALIDO) X(LIBRO_NO_ENCONTRADO) X(LIBRO_CREADA)    \
    X(LIBRO_ABIERTA) X(LIBRO_LEYENDO) X(LIBRO_NO_LEIDO) X(LIBRO_GUARDANDO)                   \
    X(LIBRO_NO_GUARDADO) X(ADIF_EXPORTANDO)                                                   \
    X(A11Y_REGISTRO)                                                                          \
    X(NO_CALLSIGN) X(ENTER_BAND) X(ENTER_FRECUENCY) X(REGISTERED_CONTACT) X(QUESTION_SAVE)    \
    X(MY_DLG_ESTATION) X(MY_DLG_FECHA) X(MY_DLG_TIME) X(MY_DLG_BAND) X(MY_DLG_FRECUENCY)      \
    X(MY_DLG_COMMENT) X(MY_DLG_MODE) X(MY_DLG_NAME)                                           \
    X(CONCURSO_QSO) X(CONCURSO_QSO_FALLIDO) X(CONCURSO_SIN_DECIDIR)                           \
    X(APRS_INDICATIVO) X(APRS_MENSAJE) X(APRS_TIPO_MSG) X(APRS_BUTTON) X(APRS_R1) X(APRS_R2)  \
    X(APRS_POPUP) X(APRS_NO_ENVIADO) X(APRS_CAIDO) X(APRS_ENLAZADO) X(APRS_DESTINO_LARGO)     \
    X(APRS_OMITIDOS) X(APRS_RECORTADO) X(CONCURSOS)                                           \
    X(A11Y_CHAT)                                                                              \
    X(CONCURSO) X(CONCURSO_NOMBRE) X(CONCURSO_ACTIVO) X(CONCURSO_INICIO) X(CONCURSO_FIN)      \
    X(CONCURSO_CUPO) X(CONCURSO_SIN_LIMITE) X(CONCURSO_CONTACTOS) X(CONCURSO_COMENTARIO)      \
    X(CONCURSO_MSG_DUPLICADO) X(CONCURSO_MSG_CUPO) X(CONCURSO_VACIO) X(CONCURSO_VARIABLES)    \
    X(CONCURSO_SIN_NOMBRE) X(QUESTION_DEL_CONCURSO) X(CONSIGNAS) X(CONSIGNA) X(CONSIGNA_FRASE) \
    X(CONSIGNA_RESPUESTA) X(CONSIGNA_COINCIDENCIA) X(CONSIGNA_EXACTA) X(CONSIGNA_CONTIENE)    \
    X(CONSIGNA_INCOMPLETA) X(QUESTION_DEL_CONSIGNA) X(CONCURSOS_LEYENDO)                      \
    X(CONCURSOS_NO_LEIDOS) X(CONCURSOS_GUARDANDO) X(CONCURSOS_NO_GUARDADO) X(TRABAJO_NO_INICIADO) \
    X(STRING_DATE) X(TXT_ORVANE) X(TXT_PUB_SPOTS) X(MY_DLG_PLATAFORMA) X(MY_DLG_PUBLIC)       \
    X(MY_DLG_ROOM) X(MY_DLG_CLUSTER) X(TXT_TELEGRAM) X(CANAL_TIME) X(CANAL_TITLE)             \
    X(CANAL_NO_LUGAR) X(CANAL_NO_ACTITY) X(MSG_SENT) X(MSG_SEND_OK) X(MSG_BANEADO)            \
    X(MSG_ERROR_CONECT) X(MSG_PUBLICAR)                                                       \
    X(A11Y_ORVANE) X(A11Y_WEB_ORVANE)                                                         \
    X(VERSION_NEW) X(VERSION_ACTUALIZAR) X(VERSION_DESCARGANDO) X(VERSION_ERROR)                \
    X(AJUSTES_NO_GUARDADOS) X(CREDENCIALES_NO_GUARDADAS) X(ALMACEN_AUSENTE)                  \
    X(CREDENCIALES_LEYENDO) X(CREDENCIALES_GUARDANDO) X(AUDIO_BUSCANDO) X(AUDIO_SIN_RESPUESTA) \
    X(REGISTRO_NO_DESCARGADO) X(REGISTRO_NO_VALIDO) X(DISCO_LLENO)                          \
    X(DESCARGA_DEMASIADO_GRANDE) X(DIRECTORIO_ILEGIBLE) X(GRABACION_NO_GUARDADA)
// clang-format on

inline constexpr std::size_t NUM_PERIODOS = 8;

// A table is an aggregate built with designated initialisers. A key left out of a table
// does not compile: a member without an initialiser is copy-initialised from `{}`, which
// needs a default constructor, and Texto has none (the same holds for each of the eight
// periods). Keys must also be written in this order, or the initialiser is ill-formed.
struct Textos {
#define DRAVIK_CAMPO(clave) Texto clave;
    DRAVIK_CLAVES(DRAVIK_CAMPO)
#undef DRAVIK_CAMPO
    // The logbook tab tells the periods apart by position: all, today, last 7 days,
    // last 30 days, this month, last month, this year, custom.
    std::array<Texto, NUM_PERIODOS> FILTRO_PERIODOS;
};

extern const Textos english;
extern const Textos spanish;
extern const Textos portugues;

// Every one-text key with its name, for code that walks all keys.
struct Clave {
    const char* nombre;
    Texto Textos::*campo;
};
inline constexpr Clave CLAVES[] = {
#define DRAVIK_CLAVE(clave) {#clave, &Textos::clave},
    DRAVIK_CLAVES(DRAVIK_CLAVE)
#undef DRAVIK_CLAVE
};
// No member outside the list above except the periods.
static_assert(sizeof(Textos) == (std::size(CLAVES) + NUM_PERIODOS) * sizeof(Texto));

// The about block, read by number: aboutText00 to aboutText10.
inline constexpr std::array<Texto Textos::*, 11> ACERCA = {
    &Textos::aboutText00, &Textos::aboutText01, &Textos::aboutText02, &Textos::aboutText03,
    &Textos::aboutText04, &Textos::aboutText05, &Textos::aboutText06, &Textos::aboutText07,
    &Textos::aboutText08, &Textos::aboutText09, &Textos::aboutText10};

}  // namespace lang
