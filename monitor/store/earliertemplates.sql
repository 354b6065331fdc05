-- Request templates that earlier versions shipped in senddata, exactly as they shipped.
-- The build's database tool replaces a database's senddata row that still equals one of
-- them by the current template of its port; rows that differ from all of them were
-- changed by the user and stay. When a template in serverlist.sql changes, its old row
-- is added here.

CREATE TABLE earlier_senddata (
    port       INTEGER,
    SendData   TEXT,
    ReplyData  TEXT,
    ServerType TEXT
);

INSERT INTO earlier_senddata (port, SendData, ReplyData, ServerType) VALUES
    -- the first release
    (21, 'QUIT' || char(13, 10), '220', 'FTP'),
    (22, 'SSH-2.0-qorvinmon' || char(13, 10), 'SSH-', 'SSH'),
    (23, char(13, 10), '', 'Telnet'),
    (25, 'QUIT' || char(13, 10), '220', 'SMTP'),
    (80, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'HTTP'),
    (110, 'QUIT' || char(13, 10), '+OK', 'POP3'),
    (143, 'A1 LOGOUT' || char(13, 10), '* OK', 'IMAP'),
    (631, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'IPP (CUPS)'),
    -- these bytes are no COM_QUIT: a server reads them as a broken login reply
    (3306, 'ASC:1:0:0:0:1', '_password', 'MySQL/MariaDB'),
    (5432, 'ASC:0:0:0:8:4:210:22:47', 'S', 'PostgreSQL'),
    (5900, 'RFB 003.008' || char(10), 'RFB 00', 'VNC'),
    (6379, 'PING' || char(13, 10), '+PONG', 'Redis'),
    (8080, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'HTTP'),
    (11211, 'version' || char(13, 10), 'VERSION', 'memcached');
