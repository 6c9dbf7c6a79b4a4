# Turns the manual (Markdown) into the program's help page: cmark's HTML inside a page of its own.
# cmake -DCMARK=<cmark> -DINPUT=<manual.md> -DOUTPUT=<page.html> -P BuildHelp.cmake
execute_process(COMMAND ${CMARK} --unsafe ${INPUT} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark failed on ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Callwright manual</title>
<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;line-height:1.4}
code,pre{background:#f4f4f4}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.3em}</style>
</head><body>
${body}</body></html>
")
