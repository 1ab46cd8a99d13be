/*
 * Supplies the Brazilian Portuguese wording of the program as one constant Textos object, filled
 * in by member name and holding no logic of its own. Code that receives a Textos reference, such
 * as motivo_rechazo, reads its members and so gives Portuguese text without knowing which language
 * it was handed. Entries that name the program's site join their wording to the constants of
 * sitio.h while the object is being built. That building happens at run time during program start,
 * so a static initializer in another source file must not count on these texts being ready.
 */
#include "lang/sitio.h"
#include "lang/textos.h"

namespace lang {

// Bare {} marks fill by position: A11Y_VIGILADA_ON takes the station, then the room, so rewording
// must keep that sequence. Numbered marks may move: in AUDIO_NO_ABRE, {0} is the error, {1} the
// output, {2} the input and {3} the tab. The names in CONCURSO_VARIABLES, such as {CALL}, are
// shown to the operator as they stand and are not marks to fill. Some texts quote others by hand:
// LIBRO_EXISTE repeats the wording of LIBRO_ABRIR, LIBRO_NO_GUARDADO that of MY_BTN_ACEPT, and
// A11Y_ATAJOS that of TAB_SETTING, so change them together. FILTRO_PERIODOS keeps the order of the
// Spanish table; index 2 is seven days in both.
const Textos portugues{
    .STRING_INPUT = "Entrada",
    .STRING_OUTPUT = "Saída",
    .POPUP_SETTING_RESET = "Por favor, reinicie o programa.",
    .CUENTA_EQSL = "Conta eQSL:",
    .CUENTA_QRZ = "Conta QRZ (requer assinatura XML):",
    .SETTING_CALL = "Estação",
    .SETTING_MSG = "Mensagem",
    .SETTING_CODE = "Código",
    .SETTING_SERVER = "Servidor",
    .SETTING_ALWAY_UP = "Sempre visível",
    .SETTING_BEEP = "Bipe",
    .SETTING_AUDIO = "Configurações de áudio",
    .SETTING_SAVE = "Salvar",
    .LOGIN_USER = "Usuário",
    .LOGIN_PASS = "Senha",
    .NAME_QTH = "Nome do QTH",
    .TAB_RXCTRL = "Controle RX",
    .TAB_TXCTRL = "Controle TX",
    .TAB_PLATAF = "Plataformas",
    .TAB_GENERAL = "Geral",
    .SETTING_LANG = "Idioma",
    .SETTING_LOC = "Localização",
    .SETTING_KEY_CTRL = "PTT com a tecla Ctrl",
    .SETTING_RXCTRL = "Controle RX",
    .SETTING_TXCTRL = "Controle TX",
    .STRING_VOX_THRESHOLD = "Limiar",
    .STRING_VOX_DELAY = "Atraso",
    .STRING_VOX_RETURN = "Retorno",
    .SETTING_SERIAL_PORT = "Porta serial",
    .RXCTRL_NOT_COMPORT = "Você deve selecionar a porta COM de RX antes de salvar a configuração.",
    .TXCTRL_NOT_COMPORT = "Você deve selecionar a porta COM de TX antes de salvar a configuração.",
    .TAB_AUTO_START = "Início automático",
    .SETTING_AUTO_ROOM = "Sala",
    .CHK_AUTO_START = "Iniciar conectado",
    .AUTO_NOT_ROOM = "Você deve selecionar a sala padrão para iniciar.",
    .BTN_QUERY = "Consultar",
    .BTN_UPDATE_IDS = "Atualizar arquivo de IDs",
    .AUDIO_DESCONECTADO = "não conectado",
    .SETTING_TOT = "Tempo máximo de TX",
    .APRS_LAT = "Latitude",
    .APRS_LON = "Longitude",
    .APRS_GRADOS = "Graus decimais",
    .APRS_INTERVAL = "Intervalo APRS",
    .APRS_NOT_SETUP = "Você deve configurar os dados para conectar ao servidor APRS.",

    .aboutText00 = "Cliente da rede de voz Dravik para radioamadores licenciados.\n",
    .aboutText01 = "Projeto e desenvolvimento: Ramiro Vaza QX7RA.\n",
    .aboutText02 = "Rede, masters e testes no ar: QX9ZUL.\n",
    .aboutText03 = "Obrigado a cada operador que o testou no ar e relatou falhas.\n\n",
    .aboutText04 =
        "Este programa é fornecido como está, sem garantia de qualquer tipo, "
        "expressa ou implícita.\n\n",
    .aboutText05 = "Seu uso é reservado a radioamadores licenciados.\n",
    .aboutText06 =
        "Cada operador é responsável por cumprir as normas do seu país ao "
        "conectar um rádio.\n\n",
    .aboutText07 = "Fontes: IBM Plex, sob a licença SIL Open Font License 1.1.\n",
    .aboutText08 = "Bandeiras: imagens de domínio público. Prefixos: country files de AD1C.\n",
    .aboutText09 = "Cluster de atividade: Orvane.\n",
    .aboutText10 = QString("Site: ") + SITIO_URL,

    .A11Y_ATAJOS =
        "Teclado:\nAlt+1 a Alt+7, Ctrl+Tab: mudar de aba\nF2: conectar ou desconectar\nF3: lista "
        "de salas\nF4: silenciar\nF5: iniciar ou parar a gravação\nF6: chat APRS\nF7: adicionar um "
        "contato ao livro\nF8: botão de transmissão (a barra de espaço nele transmite)\nCtrl: "
        "transmitir, quando ativada nas Configurações\nEnter numa linha de uma lista: sua ação; "
        "tecla Menu: seu menu\n",
    .TITULO_APP = "Vazadev DRAVIK ",
    .AUTOR = " por Ramiro Vaza QX7RA",
    .TAB_MAIN = "Principal",
    .TAB_MONITOR = "Monitor",
    .TAB_LOGBOOK = "Livro de registros",
    .TAB_SETTING = "Configurações",
    .TAB_ABOUT = "Sobre",
    .TXT_ALARM_LOG = "Registro de alarmes",

    .NO_ID_CALL = "Sem dados",
    .BTN_CONNECT = "Conectar",
    .BTN_DISCONNECT = "Desconectar",
    .ROOM_SELE = "Erro: selecione uma sala para entrar.",
    .BANEADO_TXT = "Você não está autorizado a usar a rede Dravik",
    .ERROR_SETEO_PORT = "A porta {0} não existe ou está sendo usada por outro programa.",
    .REFU_STR_INCORRECT = "Código incorreto",
    .REFU_STR_USERCODE = "Código de usuário",
    .REFU_STR_UPGRADE = "É necessário atualizar a versão do programa.",
    .REFU_STR_UNKNOW = "Rejeição desconhecida",
    .REFU_TEXT = "Motivo: ",
    .AUDIO_NO_ENCONTRADO =
        "O dispositivo de áudio {} não foi encontrado, usando o dispositivo padrão.",
    .AUDIO_NO_ABRE =
        "Não foi possível abrir o dispositivo de som: {0}.\nSaída: {1}\nEntrada: {2}\nVerifique "
        "se o dispositivo está conectado e se nenhum outro programa o está usando, ou escolha "
        "outro na aba {3}, e conecte novamente.",
    .AUDIO_PREDETERMINADO = "o dispositivo padrão do sistema",
    .AUDIO_FALLA_SALIDA =
        "O dispositivo de som {0} parou de funcionar durante a reprodução: {1}.\nA conexão é "
        "restabelecida sozinha. Se o dispositivo foi desconectado, conecte-o novamente ou "
        "escolha outro na aba {2}.",
    .AUDIO_FALLA_ENTRADA =
        "O microfone {0} parou de funcionar durante o uso: {1}.\nVerifique se ele está "
        "conectado ou escolha outro na aba {2}.",
    .AGC_TOOLTIP = "AGC: equaliza o volume das estações que soam muito alto ou muito baixo",
    .BUFFER_VOZ_TOOLTIP =
        "Buffer de recepção: {0} ms de atraso, {1} quadros ocultados, {2} quadros atrasados",

    .A11Y_TRANSMITIR = "Transmitir",
    .A11Y_TRANSMITIENDO = "Transmitindo",
    .A11Y_RECIBIENDO = "Recebendo {}",
    .A11Y_TRANSMIT_AYUDA =
        "A barra de espaço inicia e termina uma transmissão. Só este botão e a tecla Ctrl, quando "
        "ativada nas Configurações, acionam o transmissor.",
    .A11Y_MUTE = "Silenciar",
    .A11Y_SILENCIADO = "Som silenciado",
    .A11Y_SONIDO = "Som ativo",
    .A11Y_MEDIDOR = "Nível de áudio",
    .A11Y_CONTADOR = "Tempo da transmissão, segundos",
    .A11Y_ENCENDIDO = "ligado",
    .A11Y_APAGADO = "desligado",
    .A11Y_AVISOS = "Avisos",
    .A11Y_CONECTADO = "Conectado à sala {}",
    .A11Y_DESCONECTADO = "Desconectado",
    .A11Y_RECONECTANDO = "Conexão perdida, reconectando",
    .A11Y_HABLANDO = "{} falando",
    .A11Y_CANAL_LIBRE = "Canal livre",
    .A11Y_RELOJ_UTC = "Hora UTC",
    .A11Y_RELOJ_LOCAL = "Hora local",
    .TXT_ALARM = "Alarmes",
    .TXT_SCAN = "Gerenciar SCAN",

    .A11Y_VIGILADA_ON = "A estação vigiada {} está online na sala {}",
    .A11Y_VIGILADA_OFF = "A estação vigiada {} saiu da rede",
    .MY_BTN_ACEPT = "Aceitar",
    .MY_BTN_CANCEL = "Cancelar",
    .BTN_LOG_ADD = "Adicionar",
    .BTN_LOG_DEL = "Remover",
    .BTN_LOG_DEL_ALL = "Remover tudo",

    .POPUP_UPDATE_FILE_IDS = "O arquivo de IDs de usuários foi atualizado",

    .STRING_TIME = "Hora",
    .STRING_CALL = "Indicativo",
    .STRING_DURATION = "Duração",
    .MY_STATION = "Minha estação",
    .TXT_TU_ESTACION = "Sua estação",
    .ADD_LOGBOOK = "Adicionar ao livro",
    .TXT_LOG_NAME = "Nome",
    .COMBO_FAV = "FAVORITOS",
    .LIMPIAR_TOOLTIP = "Limpa a lista dos últimos ouvidos",

    .A11Y_PAISES = "País",
    .A11Y_SALAS = "Sala",
    .A11Y_ESCUCHADOS = "Estações ouvidas",
    .A11Y_ONLINE = "Estações na sala",
    .A11Y_CAMPANA = "Alarmes de indicativos vigiados",
    .A11Y_FOTO = "Foto da estação",
    .A11Y_BANDERA = "Bandeira do país",
    .A11Y_GRABAR = "Gravar",
    .A11Y_SCAN = "Varredura de salas",
    .STRING_SLOT = "Sala",
    .STRING_MESSAGE = "Mensagem",
    .TXT_ENTER_ROOM = "Clique duas vezes para entrar na sala",

    .A11Y_MONITOR = "Atividade da rede",
    .A11Y_FILTRO_PAISES = "Filtro de países",
    .POPUP_ADD_LOGBOOK = "O registro foi adicionado",
    .EDIT_LOGBOOK = "Editar um registro",
    .POPUP_EDIT_LOGBOOK = "O registro foi atualizado",
    .POPUP_DEL_LOGBOOK = "O registro foi excluído",
    .POPUP_ALLDEL_LOGBOOK = "Todos os registros foram excluídos",
    .ADIF_CREATE = "O arquivo ADIF foi criado em ",
    .LOGBOOK_TITLE = "Livro de registros",
    .QUESTION_EQSL = "Confirma enviar os contatos para o eQSL?",
    .QUESTION_QRZ = "Confirma enviar os contatos para o QRZ?",
    .LOGBOOK_NOT_USER_EQSL = "O usuário e a senha do eQSL não estão configurados.",
    .LOGBOOK_NOT_USER_QRZ = "O usuário, a senha e a API Key do QRZ não estão configurados.",
    .QUESTION_DELETE = "Confirma excluir o registro?",
    .QUESTION_DEL_ALL = "Confirma excluir todos os registros?",
    .REPLY_EQSL = "Resposta do eQSL ",
    .REPLY_QRZ = "Resposta do QRZ ",
    .TXT_LOG_CALL = "Estação",
    .TXT_LOG_DATE = "Data",
    .TXT_LOG_TIME = "Hora",
    .TXT_LOG_BAND = "Banda",
    .TXT_LOG_MODE = "Modo",
    .TXT_LOG_COMMENT = "Comentários",
    .BTN_LOG_EDIT = "Editar",
    .BTN_LOG_NEW = "Novo",
    .FILTRO_TITULO = "Filtros",
    .FILTRO_PERIODO = "Período",
    .FILTRO_DESDE = "De",
    .FILTRO_HASTA = "Até",
    .FILTRO_TODAS = "Todas",
    .FILTRO_LIMPIAR = "Limpar filtros",
    .FILTRO_CONTADOR = "{} de {} registros",
    .LIBRO_BASE = "Banco de dados:",
    .LIBRO_NUEVA = "Novo banco...",
    .LIBRO_ABRIR = "Abrir banco...",
    .LIBRO_TIPO = "Banco de dados de registros (*.db3);;Todos os arquivos (*)",
    .LIBRO_EXISTE = "O arquivo já existe. Para usá-lo, escolha Abrir banco.",
    .LIBRO_INVALIDO = "O arquivo não é um banco de dados de registros válido.",
    .LIBRO_NO_ENCONTRADO = "O banco de dados {} não foi encontrado, usando o banco padrão.",
    .LIBRO_CREADA = "Banco de dados criado: {}",
    .LIBRO_ABIERTA = "Banco de dados aberto: {}",
    .LIBRO_LEYENDO = "Lendo o livro de registros...",
    .LIBRO_NO_LEIDO = "Não foi possível ler o livro de registros: {}",
    .LIBRO_GUARDANDO = "Salvando o contato...",
    .LIBRO_NO_GUARDADO =
        "O contato não foi salvo: {}\n\nEle continua no diálogo: pressione Aceitar para tentar de "
        "novo.",
    .ADIF_EXPORTANDO = "Gravando o arquivo ADIF...",

    .A11Y_REGISTRO = "Contatos do livro de registros",
    .NO_CALLSIGN = "Você não informou o indicativo ou ele está incompleto",
    .ENTER_BAND = "Informe a banda",
    .ENTER_FRECUENCY = "Informe a frequência",
    .REGISTERED_CONTACT = "Já existe um contato registrado com a estação ",
    .QUESTION_SAVE = "Confirma salvar os dados?",
    .MY_DLG_ESTATION = "Estação",
    .MY_DLG_FECHA = "Data",
    .MY_DLG_TIME = "Hora",
    .MY_DLG_BAND = "Banda",
    .MY_DLG_FRECUENCY = "Frequência",
    .MY_DLG_COMMENT = "Comentários",
    .MY_DLG_MODE = "Modo",
    .MY_DLG_NAME = "Nome",

    .CONCURSO_QSO = "Contato de concurso registrado: {}",
    .CONCURSO_QSO_FALLIDO = "O contato de concurso {} não foi adicionado ao livro: {}",
    .CONCURSO_SIN_DECIDIR =
        "A mensagem de {} não pôde ser comparada com os concursos e ficou sem resposta: {}",

    .APRS_INDICATIVO = "Indicativo de destino:",
    .APRS_MENSAJE = "Mensagem:",
    .APRS_TIPO_MSG = "Tipo de mensagem:",
    .APRS_BUTTON = "Enviar",
    .APRS_R1 = " Confirmada ",
    .APRS_R2 = " Sem confirmação ",
    .APRS_POPUP = "Mensagem APRS recebida de ",
    .APRS_NO_ENVIADO = " (não enviado)",
    .APRS_CAIDO = "Conexão com APRS-IS perdida; reconectando",
    .APRS_ENLAZADO = "Conectado ao APRS-IS",
    .APRS_DESTINO_LARGO = "O destinatário pode ter no máximo 9 caracteres",
    .APRS_OMITIDOS = "({} mensagens não mostradas: chegaram muitas de uma vez)",
    .APRS_RECORTADO = "({} entradas anteriores removidas)",
    .CONCURSOS = "Concursos",

    .A11Y_CHAT = "Mensagens APRS",
    .CONCURSO = "Concurso",
    .CONCURSO_NOMBRE = "Nome",
    .CONCURSO_ACTIVO = "Ativo",
    .CONCURSO_INICIO = "Início (UTC)",
    .CONCURSO_FIN = "Fim (UTC)",
    .CONCURSO_CUPO = "Máximo de contatos",
    .CONCURSO_SIN_LIMITE = "Sem limite",
    .CONCURSO_CONTACTOS = "Contatos",
    .CONCURSO_COMENTARIO = "Comentário no livro",
    .CONCURSO_MSG_DUPLICADO = "Resposta se já registrado",
    .CONCURSO_MSG_CUPO = "Resposta ao atingir o limite",
    .CONCURSO_VACIO = "Vazio = não responde",
    .CONCURSO_VARIABLES =
        "Variáveis nas respostas: {CALL} indicativo, {NRO} número do contato, "
        "{FECHA} data e {HORA} hora UTC. Máximo de 67 caracteres.",
    .CONCURSO_SIN_NOMBRE = "Informe o nome do concurso",
    .QUESTION_DEL_CONCURSO =
        "Confirma excluir o concurso e suas frases?\nOs contatos do livro não são excluídos.",
    .CONSIGNAS = "Frases",
    .CONSIGNA = "Frase",
    .CONSIGNA_FRASE = "Frase recebida",
    .CONSIGNA_RESPUESTA = "Resposta",
    .CONSIGNA_COINCIDENCIA = "Correspondência",
    .CONSIGNA_EXACTA = "Exata",
    .CONSIGNA_CONTIENE = "Contém",
    .CONSIGNA_INCOMPLETA = "Informe a frase e a resposta",
    .QUESTION_DEL_CONSIGNA = "Confirma excluir esta frase?",
    .CONCURSOS_LEYENDO = "Lendo os concursos...",
    .CONCURSOS_NO_LEIDOS = "Não foi possível ler os concursos: {}",
    .CONCURSOS_GUARDANDO = "Salvando...",
    .CONCURSOS_NO_GUARDADO =
        "A alteração não foi salva: {}\n\nNada do que foi digitado se perdeu: tente novamente.",

    .STRING_DATE = "Data",
    .TXT_ORVANE = "Clique duas vezes para ver o cluster",
    .TXT_PUB_SPOTS = "Publicar novos spots",
    .MY_DLG_PLATAFORMA = "Plataforma",
    .MY_DLG_PUBLIC = "Publicado",
    .MY_DLG_ROOM = "Sala/TG",
    .MY_DLG_CLUSTER = "Ver Cluster - Orvane",
    .TXT_TELEGRAM = "Publicar no Orvane",
    .CANAL_TIME = "Hora UTC",
    .CANAL_TITLE = "Orvane",
    .CANAL_NO_LUGAR = "Você não informou a sala ou o TG",
    .CANAL_NO_ACTITY = "Você não informou a atividade",
    .MSG_SENT = "Enviado",
    .MSG_SEND_OK = "Publicação realizada com sucesso",
    .MSG_BANEADO = "Usuário não permitido",
    .MSG_ERROR_CONECT = QString("Não foi possível conectar com ") + SITIO_DOMINIO,
    .MSG_PUBLICAR = "Confirma publicar a mensagem no Orvane?",

    .A11Y_ORVANE = "Spots do cluster",
    .A11Y_WEB_ORVANE = "Página web da Orvane",
    .VERSION_NEW = QString("A versão {} está disponível para download.\nAtualize para usar o "
                           "programa.\nAcesse ") +
                   SITIO_URL + "\n",
    .VERSION_ACTUALIZAR =
        "A versão {} está disponível.\nDeseja atualizar agora? O programa será reiniciado.",
    .VERSION_DESCARGANDO = "Baixando a versão {}...",
    .VERSION_ERROR = QString("Não foi possível baixar a atualização.\nTente mais tarde ou "
                             "baixe-a em ") +
                     SITIO_URL,

    .AJUSTES_NO_GUARDADOS = "Não foi possível gravar o arquivo de configurações: {}",
    .CREDENCIALES_NO_GUARDADAS =
        "Não foi possível guardar as senhas no cofre de credenciais do sistema; as demais "
        "configurações foram salvas.",
    .ALMACEN_AUSENTE =
        "Não há cofre de credenciais disponível: as senhas digitadas aqui são mantidas "
        "até o programa fechar e não são salvas.",
    .CREDENCIALES_LEYENDO = "Lendo as senhas guardadas…",
    .CREDENCIALES_GUARDANDO = "Guardando as senhas…",
    .AUDIO_BUSCANDO = "Procurando os dispositivos de som…",
    .AUDIO_SIN_RESPUESTA =
        "O sistema de som não responde: as listas mostram os dispositivos salvos até que responda.",
    .REGISTRO_NO_DESCARGADO = "Não foi possível baixar o registro de usuários DMR de {}\n{}",
    .REGISTRO_NO_VALIDO =
        "O que o servidor enviou não é um registro de usuários DMR; o arquivo anterior foi "
        "mantido.",
    .DISCO_LLENO = "O disco está cheio.",
    .DESCARGA_DEMASIADO_GRANDE =
        "O servidor enviou muito mais do que um arquivo assim pode ter; o download foi "
        "interrompido e apagado.",
    .DIRECTORIO_ILEGIBLE = "O diretório respondeu algo ilegível ({}); a lista fica como estava.",
    .GRABACION_NO_GUARDADA = "Não foi possível salvar a gravação: {}",

    .FILTRO_PERIODOS = {"Todos", "Hoje", "Últimos 7 dias", "Últimos 30 dias", "Este mês",
                        "Mês anterior", "Este ano", "Personalizado"},
};

}  // namespace lang
