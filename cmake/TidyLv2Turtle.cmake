# Run as a script after JUCE has written the LV2 bundle's Turtle files:
#   cmake -DBUNDLE=<dir> -DURI=<plugin uri> -P TidyLv2Turtle.cmake
# Mends the statements that contradict the LV2 schemas, so the bundle validates
# against them; hosts lose nothing (the enumerations keep their scale points).
foreach(required BUNDLE URI)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "TidyLv2Turtle.cmake needs -D${required}=")
    endif()
endforeach()

function(tidy file)
    file(READ "${BUNDLE}/${file}" text)
    set(before "${text}")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 1 ${last} 2)
        math(EXPR j "${i} + 1")
        string(REGEX REPLACE "${ARGV${i}}" "${ARGV${j}}" text "${text}")
    endforeach()
    if(NOT text STREQUAL before)
        file(WRITE "${BUNDLE}/${file}" "${text}")
    endif()
endfunction()

# A port property on a parameter (parameters are not ports); a plug-in's
# maintainer and release belong to a doap:Project, which it then says it is; a
# class beyond lv2:Plugin files it with the dynamics in hosts' browsers; the
# maintainer's empty e-mail would read as the bundle's own path.
tidy(dsp.ttl
    "\tlv2:portProperty lv2:enumeration ;\n" ""
    "\n\ta lv2:Plugin ;\n\tdoap:name" "\n\ta lv2:Plugin, lv2:DynamicsPlugin, doap:Project ;\n\tdoap:name"
    "\t\tfoaf:mbox <> ;\n" "")

# The plug-in's one program is unnamed; as a preset it would show as a blank
# entry beside the factory presets.
tidy(manifest.ttl
    "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state [^\n]*\n\n?" "")

# JUCE groups the sidechain bus's ports but does not mark them, so hosts take
# them for main inputs and leave them unconnected.
file(READ "${BUNDLE}/dsp.ttl" dsp)
if(NOT dsp MATCHES "plug:(input_group_[0-9]+)\n\ta pg:InputGroup ;\n\tlv2:name \"Sidechain\"")
    message(FATAL_ERROR "TidyLv2Turtle.cmake: no port group named Sidechain in ${BUNDLE}/dsp.ttl")
endif()
tidy(dsp.ttl
    "(\t\tpg:group plug:${CMAKE_MATCH_1} ;\n)(\t\tlv2:portProperty lv2:isSideChain ;\n)?"
    "\\1\t\tlv2:portProperty lv2:isSideChain ;\n")

# ui:noUserResize is a feature and opts:interface extension data, not the reverse.
tidy(ui.ttl
    "(lv2:extensionData[^;]*)\t\tui:noUserResize ,\n" "\\1"
    "(lv2:optionalFeature[^;]*)\t\topts:interface ,\n" "\\1")

# The presets' state names the program property; declare it once.
file(READ "${BUNDLE}/manifest.ttl" manifest)
if(manifest MATCHES ":Program>" AND NOT manifest MATCHES "rdfs:label \"Program\"")
    file(APPEND "${BUNDLE}/manifest.ttl"
        "\n<${URI}:Program>\n\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        "\trdfs:label \"Program\" ;\n\trdfs:range xsd:int .\n")
endif()
