// Builds a loopback address whose last number is filled in by arg.
QString b = QStringLiteral("127.30.1.%1").arg(2);
