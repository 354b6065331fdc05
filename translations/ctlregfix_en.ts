<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CtlRegFix</name>
    <message>
        <source>VB6.0控件注册补丁 FOR WIN7</source>
        <translation>VB6.0 Control Registration Patch FOR WIN7</translation>
    </message>
    <message>
        <source>打补丁</source>
        <translation>Patch</translation>
    </message>
    <message>
        <source>WIN7 系统必须以管理员权限运行本程序</source>
        <translation>On WIN7, run this as administrator</translation>
    </message>
    <message>
        <source>未找到Wine前缀:%1</source>
        <translation>No Wine prefix found: %1</translation>
    </message>
    <message>
        <source>未找到wine程序,控件未能注册</source>
        <translation>wine not found; nothing registered</translation>
    </message>
    <message>
        <source>共有: %1个控件需要注册</source>
        <translation>Controls to register: %1</translation>
    </message>
    <message>
        <source>复制文件到系统目录:</source>
        <translation>Copying to the system folder: </translation>
    </message>
    <message>
        <source>原路径:</source>
        <translation>Source path: </translation>
    </message>
    <message>
        <source>目标路径:C:\WINDOWS\system32\</source>
        <translation>Target path: C:\WINDOWS\system32\</translation>
    </message>
    <message>
        <source>开始注册:regsvr32 </source>
        <translation>Registering: regsvr32 </translation>
    </message>
    <message>
        <source>控件注册完成!</source>
        <translation>Registration finished!</translation>
    </message>
</context>
</TS>
