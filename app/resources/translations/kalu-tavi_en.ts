<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AppDelegate</name>
    <message numerus="yes">
        <source>item(s)</source>
        <translation><numerusform>item</numerusform><numerusform>items</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>entry(-ies)</source>
        <translation><numerusform>entry</numerusform><numerusform>entries</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>file(s)</source>
        <translation><numerusform>file</numerusform><numerusform>files</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 item(s)</source>
        <translation><numerusform>%1 of %2 item</numerusform><numerusform>%1 of %2 items</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%1 file(s)</source>
        <translation><numerusform>%1 file</numerusform><numerusform>%1 files</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>Freed %1, %2 item(s)</source>
        <translation><numerusform>Freed %1, %2 item</numerusform><numerusform>Freed %1, %2 items</numerusform></translation>
    </message>
</context>
</TS>