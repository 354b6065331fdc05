<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CellText</name>
    <message>
        <source>已发送数据包,等待回应...</source>
        <translation>Request sent, waiting for the reply...</translation>
    </message>
    <message>
        <source>已收到正确的回应包</source>
        <translation>Correct reply received</translation>
    </message>
    <message>
        <source>正在尝试连接服务器</source>
        <translation>Connecting to the server</translation>
    </message>
    <message>
        <source>应答包错误：%1</source>
        <translation>Wrong reply: %1</translation>
    </message>
    <message>
        <source>SOCKET错误:%1</source>
        <translation>SOCKET error: %1</translation>
    </message>
    <message>
        <source>SOCKET超时:%1ms</source>
        <translation>SOCKET timeout: %1ms</translation>
    </message>
    <message>
        <source>超过%1ms</source>
        <translation>Over %1ms</translation>
    </message>
    <message>
        <source>累计错误数:%1</source>
        <translation>Errors so far: %1</translation>
    </message>
    <message>
        <source>平均延时:%1ms  丢包率:%2%</source>
        <translation>Mean delay: %1ms  Loss: %2%</translation>
    </message>
    <message>
        <source>平均延时:%1ms  丢包率:%2%(%3/%4)</source>
        <translation>Mean delay: %1ms  Loss: %2%(%3/%4)</translation>
    </message>
</context>
<context>
    <name>Column</name>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>服务器名称</source>
        <translation>Server name</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>SOCKET时间</source>
        <translation>SOCKET time</translation>
    </message>
    <message>
        <source>SOCKET错误</source>
        <translation>SOCKET errors</translation>
    </message>
    <message>
        <source>Ping延时</source>
        <translation>Ping delay</translation>
    </message>
    <message>
        <source>Ping错误</source>
        <translation>Ping errors</translation>
    </message>
    <message>
        <source>Ping明细</source>
        <translation>Ping details</translation>
    </message>
    <message>
        <source>WinSock发送数据</source>
        <translation>WinSock request</translation>
    </message>
    <message>
        <source>正确应答数据</source>
        <translation>Expected reply</translation>
    </message>
    <message>
        <source>入库时间</source>
        <translation>Added</translation>
    </message>
</context>
</TS>
