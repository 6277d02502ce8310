# Corrects the description JUCE 7 writes into the LV2 bundle, once the bundle is written.
# Usage: cmake -D "BUNDLE=<dir of X.lv2>" -P Lv2Description.cmake. Every edit can run twice.
#
# dsp.ttl:
# - JUCE declares every plug-in plain lv2:Plugin: add the reverb class, and doap:Project, the class
#   of the doap:maintainer and doap:release it writes.
# - It writes an empty maintainer e-mail (foaf:mbox <>, which resolves to the bundle's own file).
# - It writes the scale points of choice parameters at normalised values (0, 0.05, ...) while their
#   range is the index range, so a host menu built from them would pick the wrong entry: they move
#   to the index of their entry. (Every discrete parameter here is a choice whose range is 0 … n-1.)
# manifest.ttl: the state key JUCE's presets use for the program is described as a property.
# ui.ttl: JUCE lists ui:noUserResize as extension data (it is a feature) and opts:interface as a
#   feature (it is extension data); each is also listed in its right place, where it stays.

cmake_minimum_required(VERSION 3.22)

function(read_ttl name out)
    file(READ "${BUNDLE}/${name}" content)
    set(${out} "${content}" PARENT_SCOPE)
endfunction()

function(write_ttl_if_changed name original content)
    if(NOT content STREQUAL original)
        file(WRITE "${BUNDLE}/${name}" "${content}")
    endif()
endfunction()

# dsp.ttl
read_ttl(dsp.ttl original)
set(content "${original}")
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin, lv2:ReverbPlugin, doap:Project ;" content "${content}")
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" content "${content}")

# Each "rdf:value" after an "lv2:scalePoint" gets the index of its entry in that list.
set(result "")
set(rest "${content}")
set(index 0)
while(TRUE)
    string(FIND "${rest}" "rdf:value " at)
    if(at EQUAL -1)
        break()
    endif()
    string(SUBSTRING "${rest}" 0 ${at} before)
    if(before MATCHES "lv2:scalePoint")
        set(index 0)
    endif()
    math(EXPR valueStart "${at} + 10")
    string(SUBSTRING "${rest}" ${valueStart} -1 rest)
    # The number ends at the space before its " ;".
    string(FIND "${rest}" " " valueEnd)
    string(SUBSTRING "${rest}" ${valueEnd} -1 rest)
    string(APPEND result "${before}rdf:value ${index}")
    math(EXPR index "${index} + 1")
endwhile()
string(APPEND result "${rest}")
write_ttl_if_changed(dsp.ttl "${original}" "${result}")

# manifest.ttl
read_ttl(manifest.ttl original)
set(content "${original}")
string(REGEX MATCH "<([^>]*:Program)>" programKey "${content}")
if(programKey AND NOT content MATCHES "rdf-syntax-ns#Property")
    string(APPEND content "${programKey}\n"
        "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        "\t<http://www.w3.org/2000/01/rdf-schema#label> \"program\" ;\n"
        "\t<http://www.w3.org/2000/01/rdf-schema#comment> \"Index of the plug-in's program that a preset selects.\" .\n")
endif()
write_ttl_if_changed(manifest.ttl "${original}" "${content}")

# ui.ttl
read_ttl(ui.ttl original)
set(content "${original}")
# In the extension data, ui:noUserResize follows opts:interface; in the features, opts:interface
# comes before opts:options (after ui:resize or ui:noUserResize, as the editor is resizable or not).
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n" "\t\topts:interface ,\n" content "${content}")
string(REPLACE "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;" content "${content}")
write_ttl_if_changed(ui.ttl "${original}" "${content}")
