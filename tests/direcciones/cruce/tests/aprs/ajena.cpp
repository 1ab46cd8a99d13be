// the own block is fine: "127.0.4.1"
const char* a = "127.0.2.9";
