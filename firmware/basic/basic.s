; BASIC cold start placeholder: the interpreter replaces this.
        .segment "CODE"
cold:   jmp cold
