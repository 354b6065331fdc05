-- The server database ServerList.mdb: the servers the monitor knows and the request
-- templates by TCP port. The build turns this script into the program folder's
-- database when none exists there; an existing database is never replaced.

BEGIN;

-- One record per server. ID is assigned by the store and never reused.
-- Port must be stored as an integer: INTEGER affinity turns a text such as '80' into 80,
-- and the check refuses whatever is left as text, so a port that is not an integer makes
-- the insert or update fail instead of being kept silently.
CREATE TABLE ServerList (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    DisplayName TEXT,
    IPAddress   TEXT,
    Port        INTEGER CONSTRAINT "端口必须是整数" CHECK (typeof(Port) = 'integer'),
    PostData    TEXT,
    ReplyData   TEXT,
    AddTime     TEXT,
    InUse       INTEGER
);

-- Request templates: what to send to a server on this port and what its first reply
-- contains. Where the server speaks first, the request is a polite goodbye; the reply is
-- graded against the first data received, which is then the server's greeting.
CREATE TABLE senddata (
    port       INTEGER,
    SendData   TEXT,
    ReplyData  TEXT,
    ServerType TEXT
);

INSERT INTO senddata (port, SendData, ReplyData, ServerType) VALUES
    -- greeting "220 ..." before any command
    (21, 'QUIT' || char(13, 10), '220', 'FTP'),
    -- identification line "SSH-2.0-..." sent by the server at once
    (22, 'SSH-2.0-qorvinmon' || char(13, 10), 'SSH-', 'SSH'),
    -- telnet servers open with option negotiation bytes (IAC ...), which have no
    -- stable text form: any first data counts as an answer
    (23, char(13, 10), '', 'Telnet'),
    -- greeting "220 ... ESMTP ..."
    (25, 'QUIT' || char(13, 10), '220', 'SMTP'),
    (80, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'HTTP'),
    -- greeting "+OK ..."
    (110, 'QUIT' || char(13, 10), '+OK', 'POP3'),
    -- greeting "* OK ..."
    (143, 'A1 LOGOUT' || char(13, 10), '* OK', 'IMAP'),
    (631, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'IPP (CUPS)'),
    -- the server's handshake packet names its authentication plugin
    -- (mysql_native_password, caching_sha2_password); the request is COM_QUIT
    (3306, 'ASC:1:0:0:0:1', '_password', 'MySQL/MariaDB'),
    -- SSLRequest (length 8, code 80877103); a server with SSL on, as Debian sets it up,
    -- answers the single byte S, one without SSL answers N
    (5432, 'ASC:0:0:0:8:4:210:22:47', 'S', 'PostgreSQL'),
    -- protocol version line "RFB 003.00x" sent by the server at once
    (5900, 'RFB 003.008' || char(10), 'RFB 00', 'VNC'),
    (6379, 'PING' || char(13, 10), '+PONG', 'Redis'),
    (8080, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), 'HTTP/1.', 'HTTP'),
    -- answer "VERSION 1.x.y"
    (11211, 'version' || char(13, 10), 'VERSION', 'memcached');

-- A sample server so that a new installation shows the monitor at work: the print
-- service CUPS listens on 127.0.0.1:631 on a Debian desktop.
INSERT INTO ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, AddTime, InUse) VALUES
    ('本机打印服务(CUPS)', '127.0.0.1', 631,
     'HEAD / HTTP/1.0' || char(13, 10) || 'Host: localhost' || char(13, 10) || char(13, 10),
     'HTTP/1.', strftime('%Y/%m/%d %H:%M:%S', 'now', 'localtime'), 1);

COMMIT;
