localStorage.setItem("plumobudget.e2e", EXPECTED.token);
return { failures: localStorage.getItem("plumobudget.e2e") === EXPECTED.token ? [] : ["not stored"] };
