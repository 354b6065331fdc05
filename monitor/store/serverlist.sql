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

-- Request templates: what to send to a server on this port, what its first reply
-- contains, and for the user (the port box's tooltip) what the check proves and what the
-- server needs. The monitor grades only the first data that arrives and then closes the
-- connection; every template is chosen so that the servers as Debian installs them log
-- nothing about it (or, where no request avoids it, as little as can be, said in
-- ServerType). A request of the form ASC:n:n:... goes out as the bytes listed; "ASC::"
-- sends nothing at all and only waits for the server to speak first.
CREATE TABLE senddata (
    port       INTEGER,
    SendData   TEXT,
    ReplyData  TEXT,
    ServerType TEXT
);

INSERT INTO senddata (port, SendData, ReplyData, ServerType) VALUES
    -- the greeting "220 ..." comes before any command; QUIT ends the session politely
    -- (answered "221", never read)
    (21, 'QUIT' || char(13, 10), '220',
     'FTP：检查欢迎行 220，随后发送 QUIT 正常退出'),
    -- the identification line "SSH-2.0-..." comes at once; the server logs the early close
    -- as one information line ("Connection closed ... [preauth]"), never a warning
    (22, 'SSH-2.0-qorvinmon' || char(13, 10), 'SSH-',
     'SSH：检查服务器标识行 SSH-；每次检测在服务器日志中留下一条普通信息（preauth 阶段断开）'),
    -- telnet servers open with option negotiation (IAC ...), which has no stable text
    -- form, so any first data counts. The connection ends before a login starts: inetutils
    -- telnetd logs "ttloop: peer died" for every probe whatever is sent
    (23, char(13, 10), '',
     'Telnet：收到任何数据即算正常（服务器先发选项协商）；telnetd 每次检测都会记一条 “ttloop: peer died”，没有请求能避免'),
    -- "ASC::" sends nothing: the greeting "220 ... ESMTP" comes first. A command sent
    -- before the greeting is what Postfix reports as "improper command pipelining" (and
    -- fail2ban bans for); waiting leaves one "lost connection after CONNECT" line
    (25, 'ASC::', '220',
     'SMTP：不发送任何命令，只等欢迎行 220（先发命令会被 Postfix 记为 pipelining 违规，fail2ban 会封禁）；每次检测留一条 “lost connection after CONNECT”'),
    -- "200 OK" also proves the site answers its start page: an error status (403, 500)
    -- or a redirect turns the row red
    (80, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), '200 OK',
     'HTTP：HEAD / 必须得到 200 OK（错误页或跳转即算异常；首页会跳转的网站请在请求里改成实际页面路径）'),
    -- the greeting "+OK ..." comes first; QUIT logs out politely
    (110, 'QUIT' || char(13, 10), '+OK',
     'POP3：检查欢迎行 +OK，随后发送 QUIT 正常退出'),
    -- the greeting "* OK ..." comes first; LOGOUT logs out politely
    (143, 'A1 LOGOUT' || char(13, 10), '* OK',
     'IMAP：检查欢迎行 * OK，随后发送 LOGOUT 正常退出'),
    -- CUPS refuses a request without a Host line of one of its own names ("400 Bad
    -- Request", logged as an error); localhost is one on the print server itself
    (631, 'HEAD / HTTP/1.0' || char(13, 10) || 'Host: localhost' || char(13, 10) || char(13, 10),
     '200 OK',
     'IPP (CUPS)：HEAD / 必须得到 200 OK；检测其他主机上的 CUPS 时，请把 Host: localhost 改成该服务器自己的地址或名字，否则 CUPS 每次记一条错误'),
    -- The greeting names the authentication plugin (mysql_native_password,
    -- caching_sha2_password). The request is a login reply (HandshakeResponse41, capabilities
    -- LONG_PASSWORD, PROTOCOL_41 and SECURE_CONNECTION, charset 33) for the user qorvinmon
    -- with an empty password, followed by COM_QUIT. With that account in place the server
    -- logs nothing; without it, one "Access denied" line per probe, and a login that fails
    -- cleanly never counts towards max_connect_errors, so the monitor is never blocked
    (3306, 'ASC:43:0:0:1:1:130:0:0:0:0:0:1:33:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:'
           || '113:111:114:118:105:110:109:111:110:0:0:1:0:0:0:1',
     '_password',
     'MySQL/MariaDB：检查握手包；以无密码、无权限的账号 qorvinmon 登录后退出。请在数据库中建立该账号：CREATE USER ''qorvinmon''@''监控机地址''; 否则每次检测记一条 Access denied（不会被封锁）'),
    -- A startup message (protocol 3.0, user and database qorvinmon) carrying one unknown
    -- protocol option, _pq_.qorvinmon: the server names the option back in
    -- NegotiateProtocolVersion before authentication, with SSL on or off. The monitor
    -- closes at the password request, which the server takes without a word
    (5432, 'ASC:0:0:0:59:0:3:0:0:117:115:101:114:0:113:111:114:118:105:110:109:111:110:0:'
           || '100:97:116:97:98:97:115:101:0:113:111:114:118:105:110:109:111:110:0:'
           || '95:112:113:95:46:113:111:114:118:105:110:109:111:110:0:0:0',
     '_pq_.qorvinmon',
     'PostgreSQL：发送用户 qorvinmon 的启动包，检查服务器回应的协议选项 _pq_.qorvinmon；SSL 开或关都可以。pg_hba.conf 对监控机须要求密码（md5 或 scram-sha-256，Debian 默认如此），trust 规则下每次检测会记一条 FATAL'),
    -- "ASC::" sends nothing: the version line "RFB 003.008" comes at once. No request
    -- keeps a VNC server quiet, and TigerVNC blacklists an address after a few connections
    -- that end during the security handshake; sending nothing ends before it. A server that
    -- has locked the monitor's host out answers "RFB 003.003" and a refusal, which this
    -- expected reply does not match, so the row turns red
    (5900, 'ASC::', 'RFB 003.008',
     'VNC：不发送任何数据，只检查版本行 RFB 003.008。注意：每次检测都算一次未登录的连接，TigerVNC 默认 5 次后封锁监控机的地址（该地址上的所有用户都连不上），长期监控请在服务器上调大 BlacklistThreshold；封锁期间服务器回应 RFB 003.003 和 Too many security failures，本行显示异常'),
    -- "+PONG"; a server with a password answers "-NOAUTH" instead
    (6379, 'PING' || char(13, 10), '+PONG',
     'Redis：PING 必须得到 +PONG；设置了密码的服务器回应 -NOAUTH，请把期望回应改成 NOAUTH'),
    (8080, 'HEAD / HTTP/1.0' || char(13, 10) || char(13, 10), '200 OK',
     'HTTP：HEAD / 必须得到 200 OK（错误页或跳转即算异常；首页会跳转的网站请在请求里改成实际页面路径）'),
    -- answer "VERSION 1.x.y"
    (11211, 'version' || char(13, 10), 'VERSION',
     'memcached：version 命令必须得到 VERSION');

-- A sample server so that a new installation shows the monitor at work: the print
-- service CUPS listens on 127.0.0.1:631 on a Debian desktop.
INSERT INTO ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, AddTime, InUse) VALUES
    ('本机打印服务(CUPS)', '127.0.0.1', 631,
     'HEAD / HTTP/1.0' || char(13, 10) || 'Host: localhost' || char(13, 10) || char(13, 10),
     '200 OK', strftime('%Y/%m/%d %H:%M:%S', 'now', 'localtime'), 1);

COMMIT;
