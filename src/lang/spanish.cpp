/*
 * Builds the Spanish counterpart of the Portuguese table: the same Textos type, with its members
 * set to Spanish wording. Choosing a language comes down to which of these objects a reader is
 * given, since the member names stay the same and the words behind them change. Designated
 * initializers must follow the order in which Textos declares its members, so an entry moved out
 * of place stops the build, while one left out compiles and takes that member's default. The
 * accented letters are UTF-8, which is how QString decodes a plain char string, so the file must
 * stay saved in that encoding.
 */
#include "lang/sitio.h"
#include "lang/textos.h"

namespace lang {

// SITIO_URL and SITIO_DOMINIO are char pointers, which cannot be added to a literal; wrapping the
// first piece in QString makes + join text. In VERSION_NEW the {} for the version survives that
// join and is still to be filled. Spaces and line breaks at the edges matter: REFU_TEXT ends in a
// space because a reason follows, APRS_NO_ENVIADO starts with one because it trails a message, and
// aboutText03 ends in two breaks to leave a blank line. In LIBRO_TIPO, ;; separates Qt file
// filters and the parentheses hold their patterns, so translate just the words around them.
const Textos spanish{
    .STRING_INPUT = "Entrada",
    .STRING_OUTPUT = "Salida",
    .POPUP_SETTING_RESET = "Por favor reinicie el programa.",
    .CUENTA_EQSL = "Cuenta de eQSL:",
    .CUENTA_QRZ = "Cuenta de QRZ (Requiere suscripcion XML):",
    .SETTING_CALL = "Estación",
    .SETTING_MSG = "Mensaje",
    .SETTING_CODE = "Código",
    .SETTING_SERVER = "Servidor",
    .SETTING_ALWAY_UP = "Siempre visible",
    .SETTING_BEEP = "Pitido",
    .SETTING_AUDIO = "Configuración de audio",
    .SETTING_SAVE = "Guardar",
    .LOGIN_USER = "Usuario",
    .LOGIN_PASS = "Contraseña",
    .NAME_QTH = "Nombre del QTH",
    .TAB_RXCTRL = "Control RX",
    .TAB_TXCTRL = "Control TX",
    .TAB_PLATAF = "Plataformas",
    .TAB_GENERAL = "General",
    .SETTING_LANG = "Idioma",
    .SETTING_LOC = "Ubicación",
    .SETTING_KEY_CTRL = "PTT con la tecla Ctrl",
    .SETTING_RXCTRL = "Control RX",
    .SETTING_TXCTRL = "Control TX",
    .STRING_VOX_THRESHOLD = "Umbral",
    .STRING_VOX_DELAY = "Retardo",
    .STRING_VOX_RETURN = "Retorno",
    .SETTING_SERIAL_PORT = "Puerto serie",
    .RXCTRL_NOT_COMPORT = "Debe seleccionar el puerto COM de RX antes de guardar la configuracion.",
    .TXCTRL_NOT_COMPORT = "Debe seleccionar el puerto COM de TX antes de guardar la configuracion.",
    .TAB_AUTO_START = "Inicio automático",
    .SETTING_AUTO_ROOM = "Sala",
    .CHK_AUTO_START = "Iniciar conectado",
    .AUTO_NOT_ROOM = "Debe seleccionar la sala por defecto para inciar.",
    .BTN_QUERY = "Consultar",
    .BTN_UPDATE_IDS = "Actualizar fichero de IDs",
    .AUDIO_DESCONECTADO = "no conectado",
    .SETTING_TOT = "Tiempo máximo de TX",
    .APRS_LAT = "Latitud",
    .APRS_LON = "Longitud",
    .APRS_GRADOS = "Grados decimales",
    .APRS_INTERVAL = "Intervalo APRS",
    .APRS_NOT_SETUP = "Debe configurar los datos para conectar al servidor APRS.",

    .aboutText00 = "Cliente de la red de voz Dravik para radioaficionados con licencia.\n",
    .aboutText01 = "Diseño y desarrollo: Ramiro Vaza QX7RA.\n",
    .aboutText02 = "Red, masters y pruebas en el aire: QX9ZUL.\n",
    .aboutText03 = "Gracias a cada operador que lo probó en el aire e informó fallas.\n\n",
    .aboutText04 =
        "Este programa se entrega tal como está, sin garantía de ningún tipo, "
        "expresa ni implícita.\n\n",
    .aboutText05 = "Su uso está reservado a radioaficionados con licencia.\n",
    .aboutText06 =
        "Cada operador es responsable de cumplir las normas de su país al "
        "enlazar una radio.\n\n",
    .aboutText07 = "Fuentes: IBM Plex, bajo la licencia SIL Open Font License 1.1.\n",
    .aboutText08 = "Banderas: imágenes de dominio público. Prefijos: country files de AD1C.\n",
    .aboutText09 = "Cluster de actividad: Orvane.\n",
    .aboutText10 = QString("Sitio web: ") + SITIO_URL,

    .A11Y_ATAJOS =
        "Teclado:\nAlt+1 a Alt+7, Ctrl+Tab: cambiar de pestaña\nF2: conectar o desconectar\nF3: "
        "lista de salas\nF4: silenciar\nF5: iniciar o detener la grabación\nF6: chat APRS\nF7: "
        "agregar un contacto al libro\nF8: botón de transmisión (la barra espaciadora en él "
        "transmite)\nCtrl: transmitir, si está activado en Configuración\nIntro en una fila de una "
        "lista: su acción; tecla Menú: su menú\n",
    .TITULO_APP = "Vazadev DRAVIK ",
    .AUTOR = " por Ramiro Vaza QX7RA",
    .TAB_MAIN = "Principal",
    .TAB_MONITOR = "Monitor",
    .TAB_LOGBOOK = "Libro de guardia",
    .TAB_SETTING = "Configuración",
    .TAB_ABOUT = "Acerca de",
    .TXT_ALARM_LOG = "Registro de alarmas",

    .NO_ID_CALL = "Sin datos",
    .BTN_CONNECT = "Conectar",
    .BTN_DISCONNECT = "Desconectar",
    .ROOM_SELE = "Error: Seleccione una sala para ingresar.",
    .BANEADO_TXT = "No esta autorizado a utilizar la red Dravik",
    .ERROR_SETEO_PORT = "No existe el puerto {0} o esta siendo utilizado por otro programa.",
    .REFU_STR_INCORRECT = "Codigo incorrecto",
    .REFU_STR_USERCODE = "Codigo de usuario",
    .REFU_STR_UPGRADE = "Necesita actualizar la version del programa.",
    .REFU_STR_UNKNOW = "Rechazo desconocido",
    .REFU_TEXT = "Motivo: ",
    .AUDIO_NO_ENCONTRADO = "No se encontró el dispositivo de audio {}, se usa el predeterminado.",
    .AUDIO_NO_ABRE =
        "No se pudo abrir el dispositivo de sonido: {0}.\nSalida: {1}\nEntrada: {2}\nCompruebe "
        "que el dispositivo esté conectado y que ningún otro programa lo esté usando, o elija "
        "otro en la pestaña {3}, y vuelva a conectar.",
    .AUDIO_PREDETERMINADO = "el dispositivo predeterminado del sistema",
    .AUDIO_FALLA_SALIDA =
        "El dispositivo de sonido {0} dejó de funcionar mientras reproducía: {1}.\nLa conexión "
        "se restablece sola. Si el dispositivo se desconectó, vuelva a conectarlo o elija otro "
        "en la pestaña {2}.",
    .AUDIO_FALLA_ENTRADA =
        "El micrófono {0} dejó de funcionar mientras se usaba: {1}.\nCompruebe que esté "
        "conectado o elija otro en la pestaña {2}.",
    .AGC_TOOLTIP =
        "AGC: normaliza el volumen de las estaciones que se escuchan muy fuerte o "
        "muy bajo",
    .BUFFER_VOZ_TOOLTIP =
        "Búfer de recepción: {0} ms de retardo, {1} tramas ocultadas, {2} tramas tardías",

    .A11Y_TRANSMITIR = "Transmitir",
    .A11Y_TRANSMITIENDO = "Transmitiendo",
    .A11Y_RECIBIENDO = "Recibiendo {}",
    .A11Y_TRANSMIT_AYUDA =
        "La barra espaciadora inicia y termina una transmisión. Solo este botón y la tecla Ctrl, "
        "si está activada en Configuración, activan el transmisor.",
    .A11Y_MUTE = "Silenciar",
    .A11Y_SILENCIADO = "Sonido silenciado",
    .A11Y_SONIDO = "Sonido activo",
    .A11Y_MEDIDOR = "Nivel de audio",
    .A11Y_CONTADOR = "Tiempo de la transmisión, segundos",
    .A11Y_ENCENDIDO = "activado",
    .A11Y_APAGADO = "desactivado",
    .A11Y_AVISOS = "Avisos",
    .A11Y_CONECTADO = "Conectado a la sala {}",
    .A11Y_DESCONECTADO = "Desconectado",
    .A11Y_RECONECTANDO = "Conexión perdida, reconectando",
    .A11Y_HABLANDO = "Habla {}",
    .A11Y_CANAL_LIBRE = "Canal libre",
    .A11Y_RELOJ_UTC = "Hora UTC",
    .A11Y_RELOJ_LOCAL = "Hora local",
    .TXT_ALARM = "Alarmas",
    .TXT_SCAN = "Administrar SCAN",

    .A11Y_VIGILADA_ON = "La estación vigilada {} está en línea en la sala {}",
    .A11Y_VIGILADA_OFF = "La estación vigilada {} se desconectó",
    .MY_BTN_ACEPT = "Aceptar",
    .MY_BTN_CANCEL = "Cancelar",
    .BTN_LOG_ADD = "Agregar",
    .BTN_LOG_DEL = "Eliminar",
    .BTN_LOG_DEL_ALL = "Eliminar todo",

    .POPUP_UPDATE_FILE_IDS = "El fichero de IDs de usuarios fue actualizado",

    .STRING_TIME = "Hora",
    .STRING_CALL = "Indicativo",
    .STRING_DURATION = "Duración",
    .MY_STATION = "Mi estación",
    .TXT_TU_ESTACION = "Tu estación",
    .ADD_LOGBOOK = "Agregar al libro",
    .TXT_LOG_NAME = "Nombre",
    .COMBO_FAV = "FAVORITOS",
    .LIMPIAR_TOOLTIP = "Borra la lista de últimos escuchados",

    .A11Y_PAISES = "País",
    .A11Y_SALAS = "Sala",
    .A11Y_ESCUCHADOS = "Estaciones escuchadas",
    .A11Y_ONLINE = "Estaciones en la sala",
    .A11Y_CAMPANA = "Alarmas de indicativos vigilados",
    .A11Y_FOTO = "Foto de la estación",
    .A11Y_BANDERA = "Bandera del país",
    .A11Y_GRABAR = "Grabar",
    .A11Y_SCAN = "Escaneo de salas",
    .STRING_SLOT = "Sala",
    .STRING_MESSAGE = "Mensaje",
    .TXT_ENTER_ROOM = "Con doble click ingresa en la sala",

    .A11Y_MONITOR = "Actividad de la red",
    .A11Y_FILTRO_PAISES = "Filtro de países",
    .POPUP_ADD_LOGBOOK = "El registro fue agregado",
    .EDIT_LOGBOOK = "Editar un registro",
    .POPUP_EDIT_LOGBOOK = "EL registro fue actualizado",
    .POPUP_DEL_LOGBOOK = "EL registro fue eliminado",
    .POPUP_ALLDEL_LOGBOOK = "Todos los registros fueron eliminados",
    .ADIF_CREATE = "El archivo ADIF fue creado en ",
    .LOGBOOK_TITLE = "Libro de guardia",
    .QUESTION_EQSL = "¿Confirma subir los contactos a eQSL?",
    .QUESTION_QRZ = "¿Confirma subir los contactos a QRZ?",
    .LOGBOOK_NOT_USER_EQSL = "No estan configurados los datos de\n usuario y contraseña de eQSL.",
    .LOGBOOK_NOT_USER_QRZ =
        "No estan configurados los datos de\n usuario, contraseña y API Key de QRZ.",
    .QUESTION_DELETE = "¿Confirma eliminar el registro?",
    .QUESTION_DEL_ALL = "¿Confirma eliminar todos los registros?",
    .REPLY_EQSL = "Respuesta de eQSL ",
    .REPLY_QRZ = "Respuesta de QRZ ",
    .TXT_LOG_CALL = "Estación",
    .TXT_LOG_DATE = "Fecha",
    .TXT_LOG_TIME = "Hora",
    .TXT_LOG_BAND = "Banda",
    .TXT_LOG_MODE = "Modo",
    .TXT_LOG_COMMENT = "Comentarios",
    .BTN_LOG_EDIT = "Editar",
    .BTN_LOG_NEW = "Nuevo",
    .FILTRO_TITULO = "Filtros",
    .FILTRO_PERIODO = "Período",
    .FILTRO_DESDE = "Desde",
    .FILTRO_HASTA = "Hasta",
    .FILTRO_TODAS = "Todas",
    .FILTRO_LIMPIAR = "Limpiar filtros",
    .FILTRO_CONTADOR = "{} de {} registros",
    .LIBRO_BASE = "Base de datos:",
    .LIBRO_NUEVA = "Nueva base...",
    .LIBRO_ABRIR = "Abrir base...",
    .LIBRO_TIPO = "Base de datos de registro (*.db3);;Todos los archivos (*)",
    .LIBRO_EXISTE = "El archivo ya existe. Para usarlo elija Abrir base.",
    .LIBRO_INVALIDO = "El archivo no es una base de datos de registro válida.",
    .LIBRO_NO_ENCONTRADO = "No se encontró la base de datos {}, se usa la base por defecto.",
    .LIBRO_CREADA = "Base de datos creada: {}",
    .LIBRO_ABIERTA = "Base de datos abierta: {}",
    .LIBRO_LEYENDO = "Leyendo el libro de guardia...",
    .LIBRO_NO_LEIDO = "No se pudo leer el libro de guardia: {}",
    .LIBRO_GUARDANDO = "Guardando el contacto...",
    .LIBRO_NO_GUARDADO =
        "El contacto no se guardó: {}\n\nSigue en el diálogo: pulse Aceptar para intentarlo de "
        "nuevo.",
    .ADIF_EXPORTANDO = "Escribiendo el archivo ADIF...",

    .A11Y_REGISTRO = "Contactos del libro de guardia",
    .NO_CALLSIGN = "No ingreso el indicativo o esta incompleto",
    .ENTER_BAND = "Ingrese la banda",
    .ENTER_FRECUENCY = "Ingrese la frecuencia",
    .REGISTERED_CONTACT = "Ya existe un contacto con la estación registrado ",
    .QUESTION_SAVE = "¿Confirma guardar los datos?",
    .MY_DLG_ESTATION = "Estación",
    .MY_DLG_FECHA = "Fecha",
    .MY_DLG_TIME = "Hora",
    .MY_DLG_BAND = "Banda",
    .MY_DLG_FRECUENCY = "Frecuencia",
    .MY_DLG_COMMENT = "Comentarios",
    .MY_DLG_MODE = "Modo",
    .MY_DLG_NAME = "Nombre",

    .CONCURSO_QSO = "Contacto de concurso registrado: {}",
    .CONCURSO_QSO_FALLIDO = "El contacto de concurso {} no se agregó al libro: {}",
    .CONCURSO_SIN_DECIDIR =
        "El mensaje de {} no se pudo comparar con los concursos y no tuvo respuesta: {}",

    .APRS_INDICATIVO = "Indicativo de destino:",
    .APRS_MENSAJE = "Mensaje:",
    .APRS_TIPO_MSG = "Tipo de mensaje:",
    .APRS_BUTTON = "Enviar",
    .APRS_R1 = " Confirmacion ",
    .APRS_R2 = " Sin Confirmacion ",
    .APRS_POPUP = "Recibí un mensaje APRS de ",
    .APRS_NO_ENVIADO = " (no enviado)",
    .APRS_CAIDO = "Se perdió la conexión con APRS-IS; reconectando",
    .APRS_ENLAZADO = "Conectado a APRS-IS",
    .APRS_DESTINO_LARGO = "El destinatario puede tener 9 caracteres como máximo",
    .APRS_OMITIDOS = "({} mensajes no mostrados: llegaron demasiados a la vez)",
    .APRS_RECORTADO = "({} entradas anteriores quitadas)",
    .CONCURSOS = "Concursos",

    .A11Y_CHAT = "Mensajes APRS",
    .CONCURSO = "Concurso",
    .CONCURSO_NOMBRE = "Nombre",
    .CONCURSO_ACTIVO = "Activo",
    .CONCURSO_INICIO = "Inicio (UTC)",
    .CONCURSO_FIN = "Fin (UTC)",
    .CONCURSO_CUPO = "Máximo de contactos",
    .CONCURSO_SIN_LIMITE = "Sin límite",
    .CONCURSO_CONTACTOS = "Contactos",
    .CONCURSO_COMENTARIO = "Comentario en el libro",
    .CONCURSO_MSG_DUPLICADO = "Respuesta si ya está registrado",
    .CONCURSO_MSG_CUPO = "Respuesta al alcanzar el límite",
    .CONCURSO_VACIO = "Vacío = no responde",
    .CONCURSO_VARIABLES =
        "Variables en las respuestas: {CALL} indicativo, {NRO} número de "
        "contacto, {FECHA} y {HORA} UTC. Máximo 67 caracteres.",
    .CONCURSO_SIN_NOMBRE = "Ingrese el nombre del concurso",
    .QUESTION_DEL_CONCURSO =
        "¿Confirma eliminar el concurso con sus consignas?\nLos contactos del libro no se borran.",
    .CONSIGNAS = "Consignas",
    .CONSIGNA = "Consigna",
    .CONSIGNA_FRASE = "Frase recibida",
    .CONSIGNA_RESPUESTA = "Respuesta",
    .CONSIGNA_COINCIDENCIA = "Coincidencia",
    .CONSIGNA_EXACTA = "Exacta",
    .CONSIGNA_CONTIENE = "Contiene",
    .CONSIGNA_INCOMPLETA = "Ingrese la frase y la respuesta",
    .QUESTION_DEL_CONSIGNA = "¿Confirma eliminar la consigna?",
    .CONCURSOS_LEYENDO = "Leyendo los concursos...",
    .CONCURSOS_NO_LEIDOS = "No se pudieron leer los concursos: {}",
    .CONCURSOS_GUARDANDO = "Guardando...",
    .CONCURSOS_NO_GUARDADO =
        "El cambio no se guardó: {}\n\nNo se perdió nada de lo escrito: vuelva a intentarlo.",
    .TRABAJO_NO_INICIADO = "el programa se está cerrando o no pudo iniciar otra tarea",

    .STRING_DATE = "Fecha",
    .TXT_ORVANE = "Con doble click visualiza el cluster",
    .TXT_PUB_SPOTS = "Publicar nuevos spots",
    .MY_DLG_PLATAFORMA = "Plataforma",
    .MY_DLG_PUBLIC = "Publicado",
    .MY_DLG_ROOM = "Sala/TG",
    .MY_DLG_CLUSTER = "Visualizar Cluster - Orvane",
    .TXT_TELEGRAM = "Publicar en Orvane",
    .CANAL_TIME = "Hora UTC",
    .CANAL_TITLE = "Orvane",
    .CANAL_NO_LUGAR = "No ingreso la sala o el TG",
    .CANAL_NO_ACTITY = "No ingreso la actividad",
    .MSG_SENT = "Enviado",
    .MSG_SEND_OK = "Publicación exitosa",
    .MSG_BANEADO = "Usuario no permitido",
    .MSG_ERROR_CONECT = QString("No se puede conectar con ") + SITIO_DOMINIO,
    .MSG_PUBLICAR = "¿Confirma publicar el mensaje en Orvane?",

    .A11Y_ORVANE = "Spots del cluster",
    .A11Y_WEB_ORVANE = "Página web de Orvane",
    .VERSION_NEW = QString("La version {} esta disponible para descargar.\nActualice para "
                           "utilizar el programa.\nIngrese en ") +
                   SITIO_URL + "\n",
    .VERSION_ACTUALIZAR =
        "Hay una nueva versión {} disponible.\n¿Desea actualizar ahora? El "
        "programa se reiniciará.",
    .VERSION_DESCARGANDO = "Descargando la versión {}...",
    .VERSION_ERROR = QString("No se pudo descargar la actualización.\nIntente más tarde o "
                             "descárguela de ") +
                     SITIO_URL,

    .AJUSTES_NO_GUARDADOS = "No se pudo escribir el archivo de configuración: {}",
    .CREDENCIALES_NO_GUARDADAS =
        "No se pudieron guardar las contraseñas en el almacén de credenciales del "
        "sistema; el resto de la configuración se guardó.",
    .ALMACEN_AUSENTE =
        "No hay un almacén de credenciales disponible: las contraseñas escritas aquí se "
        "conservan hasta que se cierre el programa y no se guardan.",
    .CREDENCIALES_LEYENDO = "Leyendo las contraseñas guardadas…",
    .CREDENCIALES_GUARDANDO = "Guardando las contraseñas…",
    .AUDIO_BUSCANDO = "Buscando los dispositivos de sonido…",
    .AUDIO_SIN_RESPUESTA =
        "El sistema de sonido no responde: las listas muestran los dispositivos guardados hasta "
        "que responda.",
    .REGISTRO_NO_DESCARGADO = "No se pudo descargar el registro de usuarios DMR desde {}\n{}",
    .REGISTRO_NO_VALIDO =
        "Lo que envió el servidor no es un registro de usuarios DMR; se conservó el fichero "
        "anterior.",
    .DISCO_LLENO = "El disco está lleno.",
    .DESCARGA_DEMASIADO_GRANDE =
        "El servidor envió mucho más de lo que puede ocupar un fichero así; la descarga se "
        "detuvo y se borró.",
    .DIRECTORIO_ILEGIBLE =
        "El directorio respondió algo ilegible ({}); la lista queda como estaba.",
    .GRABACION_NO_GUARDADA = "No se pudo escribir la grabación: {}",

    .FILTRO_PERIODOS = {"Todos", "Hoy", "Últimos 7 días", "Últimos 30 días", "Este mes",
                        "Mes anterior", "Este año", "Personalizado"},
};

}  // namespace lang
