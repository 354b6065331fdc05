<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Notice</name>
    <message>
        <source>当前版本:</source>
        <translation>Current version:</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Current version</translation>
    </message>
    <message>
        <source>[%1秒后关闭]</source>
        <translation>[closes in %1 s]</translation>
    </message>
    <message>
        <source>Qorvin服务器监控</source>
        <translation>Qorvin Server Monitor</translation>
    </message>
    <message>
        <source>这里显示软件作者的通知：新版本、更新说明和使用提示。</source>
        <translation>Notices from the program&apos;s maker show here: new versions, release notes and tips.</translation>
    </message>
    <message>
        <source>通知页面暂时无法打开（没有网络连接，或网站没有响应）。</source>
        <translation>The notice page cannot be opened just now (no network connection, or the site does not answer).</translation>
    </message>
    <message>
        <source>本窗口会自动关闭，监控不受影响。</source>
        <translation>This window closes by itself; monitoring goes on.</translation>
    </message>
</context>
</TS>
